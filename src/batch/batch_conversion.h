#ifndef ARI2XLS_BATCH_BATCH_CONVERSION_H_
#define ARI2XLS_BATCH_BATCH_CONVERSION_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/data_set_operand.h"
#include "batch/folder_lanes.h"
#include "batch/table_claims.h"
#include "driver/data_set_conversion.h"

namespace ari2xls {

class BatchReport;
class CharsetConverter;
class ConversionContext;
struct FatalIoError;
class FileFacts;
class HostConsole;
class HostFileSystem;
class TableFileListener;
class UnitTable;

/// What a batch does besides converting.
struct BatchOptions {
  /// Convert only data sets whose table is missing or older than its raw channel or companion
  /// file; the rest count as up to date.
  bool onlyNew = false;
  /// One line on stdout per table written: its host path.
  bool verbose = false;
  /// Where set, the lines of a watch: each data set converted is told by a line on stdout (with
  /// `verbose`, the table's host path after it), each line starts with the time this gives, and
  /// no summary ends a round.
  std::function<std::string()> timeStamp{};
  /// No summary line and no progress: only the failures are told.
  bool quiet = false;
  /// The host directory that takes every data set's table (and what is written beside it) in
  /// place of the data set's own folder; nullopt for the data set's folder.
  std::optional<std::string> outputDirectory{};
};

/// What the data sets of one round came to.
struct BatchTally {
  std::size_t converted = 0;
  /// Data sets that failed, and operands that name no data set.
  std::size_t failed = 0;
  /// Data sets whose table was up to date.
  std::size_t upToDate = 0;
};

/// What one worker of a batch converts with: a conversion context of its own, and what writes
/// beside each of its tables (the workbook) where anything does, told of that worker's tables
/// alone.
struct BatchWorker {
  ConversionContext* context = nullptr;
  /// Told of every table file written, to write beside it; a failure fails the data set.
  TableFileListener* listener = nullptr;
};

/// The command-line front end: converts each FILE.ari operand as the dialogue converts the base
/// name typed, with the same data set steps, but shows no dialogue. The operand's directory
/// stands for d:\data\map\. A data set that fails is reported by one line on stderr, its units
/// are closed, and the next one starts from a clean state; a summary line ends the batch.
///
/// With several workers, each takes an operand of one queue and converts it in its own context,
/// on a thread of its own: the first one waiting in a folder no other worker is in, where there
/// is one, since workers in one folder wait for each other on its directory lock. Which operand
/// of a set of letter-case twins keeps the table is decided as the operands are claimed, always
/// in operand order, so the same operands have the same outcomes whatever the timing; an operand
/// that names the same data set as an earlier one waits until the earlier one is done, so no
/// table is ever written by two workers at once.
class BatchConversion {
 public:
  /// What became of one operand.
  enum class Outcome { kConverted, kFailed, kUpToDate, kNotADataSet };

  /// A batch with one worker in `context` (its units, its data set's state, and its charset
  /// conversion for the texts of the program), writing beside each table through `listener`
  /// where there is one. Its lines and its progress go to `report`.
  BatchConversion(ConversionContext& context, BatchReport& report, BatchOptions options,
                  TableFileListener* listener = nullptr);
  /// A batch with one worker for each of `workers` (at least one); `report` takes the calls of
  /// all of them.
  BatchConversion(const std::vector<BatchWorker>& workers, BatchReport& report,
                  BatchOptions options);
  ~BatchConversion();
  BatchConversion(const BatchConversion&) = delete;
  BatchConversion& operator=(const BatchConversion&) = delete;

  /// Converts every operand, on as many workers as there are (no more than operands), and ends
  /// with the summary line; the exit status: 0 when every data set converted or was up to date,
  /// 1 when one failed or an operand names no data set. Memory running out in a data set stops
  /// the batch once the data sets under way are done; any other failure that escapes a worker
  /// is thrown again here once every worker has stopped.
  int convertAll(const std::vector<std::string>& operands);
  /// Converts every operand as convertAll() does, without progress or a summary, the tables of
  /// the round's letter-case twins claimed anew: one round of a watch. `onlyNew` takes the place
  /// of the option for this round. Memory running out is thrown again once the round has stopped.
  BatchTally convertRound(const std::vector<std::string>& operands, bool onlyNew);
  /// Converts the operand `index` of `operands` with the first worker (the ones before it hold
  /// the tables it may not take), reporting a failure in one line; memory running out is left
  /// to the caller.
  Outcome convertOperand(const std::vector<std::string>& operands, std::size_t index);
  /// Reports a failure that ends the whole batch, such as the processor's division check.
  void reportFatalError(const FatalIoError& error);
  /// Called by a console that closes, from its thread: no worker starts another data set, and
  /// convertAll() never returns (the process is ending, with no summary). What a worker is
  /// writing is completed or not as the close of its units decides.
  void stopForGood();

 private:
  class Worker;
  /// An operand as a worker has taken it from the queue.
  struct TakenOperand {
    std::size_t index = 0;
    std::optional<DataSetOperand> set;  ///< nullopt: no data set's name, `reason` says why
    std::string reason;
    /// The operand that holds this one's table, where another does: a twin in another letter
    /// case, or the same name given before.
    std::optional<std::size_t> owner;
    /// The same data set given before, converted last before this one: this one waits for it.
    std::optional<std::size_t> previous;
    /// The owner's data set lies in another folder: their tables meet in the output directory.
    bool ownerElsewhere = false;
  };

  /// Converts every operand on the workers, starting from no claims and no counts; what escaped a
  /// worker is thrown again.
  void runRound(const std::vector<std::string>& operands);
  /// Takes operands from the queue with `worker` until none is left or the batch stops.
  void runWorker(Worker& worker, const std::vector<std::string>& operands);
  /// runWorker(), keeping what escapes it for convertAll() and stopping the other workers.
  void runGuarded(Worker& worker, const std::vector<std::string>& operands);
  /// Takes an operand of the queue, claiming as many as it takes to find one of a folder no other
  /// worker is in, or nullopt at the end.
  std::optional<TakenOperand> takeNext(Worker& worker, const std::vector<std::string>& operands);
  /// Claims the table of operand `index` (every claim before it is made); under queueMutex_.
  TakenOperand claimLocked(Worker& worker, const std::vector<std::string>& operands,
                           std::size_t index);
  /// Converts an operand taken, reporting a failure in one line.
  Outcome convertTaken(Worker& worker, const std::vector<std::string>& operands,
                       const TakenOperand& taken);
  /// Marks operand `index` done, for an operand of the same data set that waits for it.
  void markFinished(std::size_t index);
  /// Waits until operand `index` is done.
  void waitUntilFinished(std::size_t index);
  /// Counts `outcome` and shows the progress of every worker.
  void tally(Outcome outcome, bool withProgress = true);
  /// Keeps the worker's thread for good: the console has closed and the process is ending.
  [[noreturn]] void waitForTheEnd();

  /// Whether the data set's companion file, and only it, is missing: then reported for the
  /// operand shown as `shownOperand`.
  bool reportMissingCompanion(Worker& worker, const std::string& shownOperand);
  /// Gives the table that a failed write left behind a time older than its data set's files,
  /// so that --new converts it again; says so for the operand shown as `shownOperand` where the
  /// time cannot be set.
  void markTableOutOfDate(Worker& worker, const std::string& shownOperand);
  /// Whether the table of `names` is newer than both of its data files, as make sees it.
  bool upToDate(Worker& worker, const DataSetNames& names);
  /// `text` of a failure of what is written beside the table, in host bytes, the file named by
  /// its host path rather than its DOS name.
  static std::string besideNamedOnTheHost(Worker& worker, std::string_view text);
  /// The host path of the file `error` is in, quoted where it needs it, for the failure's line;
  /// empty where that file is the operand's own or the failure is in no file.
  static std::string shownFileOf(Worker& worker, const FatalIoError& error);
  /// The full DOS name of a blank-padded file name.
  static std::string fullName(Worker& worker, std::string_view paddedName);
  /// Closes every unit a failed data set left connected.
  static void closeUnitsAfterFailure(Worker& worker);
  /// One line on stderr, with the program's name before it.
  void reportLine(std::string_view line);
  /// One line on stdout.
  void writeOut(std::string_view line);
  /// Tells on stdout of a table written for the operand shown as `shownOperand`: its host path
  /// with --verbose, and in a watch the line of each data set converted.
  void tellTableWritten(Worker& worker, const std::string& shownOperand, bool converted);

  std::vector<std::unique_ptr<Worker>> workers_;
  BatchReport& report_;
  BatchOptions options_;

  /// Serialises taking operands and claiming their tables, so that claims go in operand order.
  std::mutex queueMutex_;
  std::size_t next_ = 0;  ///< the next operand to claim; under queueMutex_
  TableClaims claims_;    ///< under queueMutex_
  /// With an output directory, the data sets by their own folders, which claims_ (by the
  /// folder of their tables) cannot tell apart; under queueMutex_.
  TableClaims dataSetClaims_;
  /// The operands claimed that no worker has taken yet, by folder; under queueMutex_.
  FolderLanes<TakenOperand> lanes_;
  bool soleWorker_ = false;  ///< one worker in this round: no lanes; under queueMutex_
  /// For a data set given more than once: the operand of it taken last; under queueMutex_.
  std::unordered_map<std::size_t, std::size_t> lastOfOwner_;

  /// Guards finished_, for operands that wait for an earlier one of their data set.
  std::mutex finishedMutex_;
  std::condition_variable finishedChanged_;
  std::vector<bool> finished_;
  std::size_t waiting_ = 0;  ///< workers waiting in waitUntilFinished(); under finishedMutex_

  /// Guards the counts and the progress.
  std::mutex tallyMutex_;
  /// skipped_ counts the operands that name no data set; upToDate_ those --new left as they were.
  std::size_t converted_ = 0, failed_ = 0, upToDate_ = 0, skipped_ = 0, done_ = 0;

  /// Guards outError_ and the writes to stdout, so that nothing follows a failed write.
  std::mutex outMutex_;
  uint32_t outError_ = 0;

  /// Workers take no further operand: memory ran out, or a failure escaped a worker.
  std::atomic<bool> stopping_{false};
  /// The console has closed: workers take nothing more and never return.
  std::atomic<bool> closed_{false};
  std::mutex endMutex_;
  std::condition_variable end_;
  /// The first failure that escaped a worker, thrown again by convertAll().
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

/// The program's thread of a batch: its opening (recordio/program_thread.h), then the batch; ends
/// the process through `console` with the batch's status. Never returns.
[[noreturn]] void runBatch(HostConsole& console, BatchConversion& batch,
                           const std::vector<std::string>& operands);

/// The line that ends a batch: "12 data sets converted, 1 failed, 30 up to date, 2 skipped"
/// ("1 data set converted" for one), each count grouped as groupedCount() groups it.
std::string summaryLine(std::size_t converted, std::size_t failed, std::size_t upToDate,
                        std::size_t skipped);

/// `count` with a comma between groups of three digits: "1,204".
std::string groupedCount(std::size_t count);

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_BATCH_CONVERSION_H_
