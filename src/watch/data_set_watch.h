#ifndef ARI2XLS_WATCH_DATA_SET_WATCH_H_
#define ARI2XLS_WATCH_DATA_SET_WATCH_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "watch/folder_watcher.h"

namespace ari2xls {

class BatchConversion;
class BatchReport;
class HostConsole;

/// How a watch waits and when it ends.
struct WatchOptions {
  /// How long both files of a data set must be left unchanged before it is converted.
  std::chrono::nanoseconds settle = std::chrono::seconds(1);
  /// Convert what the start finds and end, rather than watch.
  bool once = false;
  /// Tell the failures alone: no line for a data set left for the next run.
  bool quiet = false;
};

/// Converts the data sets of folders as they arrive. At the start, each data set whose table is
/// missing or older than its files (the --new rule) is converted; then each one is converted
/// again once a change to its raw channel or companion file has settled: both files there,
/// neither changed for the settle time nor open for writing by another program. The table
/// written, or a change to it, is no change of the data set.
///
/// The data sets go through the batch, in rounds of those that are ready, with its report lines
/// and its rule for letter-case twins: of the .ari files of one folder that differ only in
/// letter case, the one converted first keeps the table while it is there, and a change of
/// another is a failure line.
class DataSetWatch {
 public:
  /// A watch of the host folders `folders` (as given, for the lines) through `watcher`, whose
  /// data sets `batch` converts and whose own lines go to `report`. `statusChanged` is told the
  /// status the watch would end with now, whenever it changes.
  DataSetWatch(std::vector<std::string> folders, FolderWatcher& watcher, BatchConversion& batch,
               BatchReport& report, WatchOptions options, std::function<void(int)> statusChanged);

  /// Runs the start and then watches until stop(); with `once`, returns the status after the
  /// start: 0 when every data set converted or was up to date, 1 otherwise. After stop(), the
  /// status so far.
  int run();
  /// Ends run() after the round under way, whose tables are written whole (any thread).
  void stop() { stopped_.store(true); }
  /// Tells `counted` the data sets converted and failed since the start, after each round that
  /// converted or failed any (on the thread of run()).
  void setCountsHandler(std::function<void(std::size_t converted, std::size_t failed)> counted) {
    counted_ = std::move(counted);
  }

  /// Whether `name` is the name of a data set's input file: it ends with .ari or .se in any
  /// letter case.
  static bool isInputName(std::string_view name);

 private:
  using Clock = std::chrono::steady_clock;

  /// A data set's input files in one folder, by their exact names.
  struct InputFiles {
    /// The .ari files, each with its state when it was last looked at.
    std::map<std::string, FileSignature> raw{};
    /// The .se files, likewise.
    std::map<std::string, FileSignature> companion{};
  };
  /// A data set that is to be converted once it has settled.
  struct Pending {
    Clock::time_point due;
    /// Found by a listing, not by a change: converted only where its table is out of date.
    bool onlyNew = true;
    /// The .ari files whose change brought it here.
    std::set<std::string> changedRaw{};
    /// A .se file's change brought it here.
    bool companionChanged = false;
  };
  /// A folder watched.
  struct Folder {
    std::string path;  ///< as given, without a trailing slash
    bool present = true;
    /// Listed every few seconds rather than watched.
    bool polled = false;
    /// Every data set's input files, by the base name with its ASCII letters in lower case.
    std::unordered_map<std::string, InputFiles> inputs{};
    std::map<std::string, Pending> pending{};
    /// The .ari file that keeps the table of each base name, while it is there.
    std::unordered_map<std::string, std::string> owners{};
  };

  /// Lists folder `index` afresh: data sets not seen before, or changed since, are pending; files
  /// no longer there are forgotten. `atStart` for the start or the folder's return: what is
  /// found is converted only where its table is out of date.
  void listAfresh(std::size_t index, bool atStart);
  /// Applies what the watcher told.
  void apply(const FolderEvent& event);
  /// Makes data set `key` of `folder` pending, due at `due` or later: a change of the .ari file
  /// `changedRaw` (none where empty) or of a .se file where `companionChanged`, or a listing
  /// where `onlyNew`.
  void makePending(Folder& folder, const std::string& key, bool onlyNew,
                   const std::string& changedRaw, bool companionChanged, Clock::time_point due);
  /// Converts every data set that is due and ready, in one round.
  void convertDue();
  /// The earliest time a data set is due, or the far future.
  Clock::time_point nextDue() const;
  /// Looks at the input files of data set `key` of folder `index`, which is due: true when it
  /// is ready; otherwise it waits again where a file is open for writing, or leaves the pending
  /// ones where one of its two files is missing.
  bool lookAtInputs(std::size_t index, const std::string& key, Pending& pending);
  /// One line on stderr about the watch itself, with the time before it.
  void reportLine(const std::string& line);
  /// Counts the round's outcome and tells the status where it changed.
  void count(std::size_t failed, std::size_t converted = 0);

  std::vector<Folder> folders_;
  FolderWatcher& watcher_;
  BatchConversion& batch_;
  BatchReport& report_;
  WatchOptions options_;
  std::function<void(int)> statusChanged_;
  std::function<void(std::size_t, std::size_t)> counted_;
  std::size_t failed_ = 0;     ///< data sets failed since the start
  std::size_t converted_ = 0;  ///< data sets converted since the start
  std::atomic<bool> stopped_{false};
  bool acceptingNew_ = true;  ///< a change makes a data set pending that was not (not --once)
};

/// The program's thread of a watch: its opening (recordio/program_thread.h), then the watch;
/// ends the process through `console` once `--once` is done, or when the watch cannot go on.
/// Never returns.
[[noreturn]] void runWatch(HostConsole& console, DataSetWatch& watch, BatchConversion& batch);

}  // namespace ari2xls

#endif  // ARI2XLS_WATCH_DATA_SET_WATCH_H_
