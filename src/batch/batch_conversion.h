#ifndef ARI2XLS_BATCH_BATCH_CONVERSION_H_
#define ARI2XLS_BATCH_BATCH_CONVERSION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  /// file; the rest count as skipped.
  bool onlyNew = false;
  /// One line on stdout per table written: its host path.
  bool verbose = false;
  /// Told of every table file written, to write beside it; a failure fails the data set.
  TableFileListener* listener = nullptr;
};

/// The command-line front end: converts each FILE.ari operand as the dialogue converts the base
/// name typed, with the same data set steps, but shows no dialogue. The operand's directory
/// stands for d:\data\map\. A data set that fails is reported by one line on stderr, its units
/// are closed, and the next one starts from a clean state; a summary line ends the batch.
class BatchConversion {
 public:
  /// What became of one operand.
  enum class Outcome { kConverted, kFailed, kUpToDate, kNotADataSet };

  /// A batch in `context`: its units, its data set's state, and its charset conversion for the
  /// texts of the program. Its lines and its progress go to `report`.
  BatchConversion(ConversionContext& context, BatchReport& report, BatchOptions options);

  /// Converts every operand in turn and ends with the summary line; the exit status: 0 when
  /// every data set converted or was up to date, 1 when one failed or an operand names no data set.
  int convertAll(const std::vector<std::string>& operands);
  /// Converts the operand `index` of `operands` (the ones before it hold the tables it may not
  /// take), reporting a failure in one line; memory running out is left to the caller.
  Outcome convertOperand(const std::vector<std::string>& operands, std::size_t index);
  /// Reports a failure that ends the whole batch, such as the processor's division check.
  void reportFatalError(const FatalIoError& error);

 private:
  /// Whether the data set's companion file, and only it, is missing: then reported for the
  /// operand shown as `shownOperand`.
  bool reportMissingCompanion(const std::string& shownOperand);
  /// Gives the table that a failed write left behind a time older than its data set's files,
  /// so that --new converts it again; says so for the operand shown as `shownOperand` where the
  /// time cannot be set.
  void markTableOutOfDate(const std::string& shownOperand);
  /// Whether the table of `names` is newer than both of its data files, as make sees it.
  bool upToDate(const DataSetNames& names);
  /// The full DOS name of a blank-padded file name.
  std::string fullName(std::string_view paddedName);
  /// Closes every unit a failed data set left connected.
  void closeUnitsAfterFailure();
  /// One line on stderr, with the program's name before it.
  void reportLine(std::string_view line);
  /// One line on stdout.
  void writeOut(std::string_view line);

  UnitTable& units_;
  HostFileSystem& files_;
  FileFacts& facts_;
  CharsetConverter& charset_;
  BatchReport& report_;
  BatchOptions options_;
  DataSetConversion conversion_;
  DriverState& state_;
  TableClaims claims_;
  uint32_t outError_ = 0;
};

/// The program's thread of a batch: its opening (recordio/program_thread.h), then the batch; ends
/// the process through `console` with the batch's status. Never returns.
[[noreturn]] void runBatch(HostConsole& console, BatchConversion& batch,
                           const std::vector<std::string>& operands);

/// `count` with a comma between groups of three digits: "1,204".
std::string groupedCount(std::size_t count);

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_BATCH_CONVERSION_H_
