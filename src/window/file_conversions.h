#ifndef ARI2XLS_WINDOW_FILE_CONVERSIONS_H_
#define ARI2XLS_WINDOW_FILE_CONVERSIONS_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_report.h"

namespace ari2xls {

class BatchConversion;
class ConversionContext;
class TableFileListener;
class WindowConsole;

/// Converts the files dropped onto the window, chosen with File > Convert files... or named on
/// the command line, as the batch converts its operands (a line for each table written and each
/// failure, then the summary), one request after another on a thread of its own, never on the
/// window's. A request waits until the dialogue waits for input (or its run has ended), and the
/// dialogue goes on only once the request is done: the files and the dialogue never convert at
/// the same time.
class FileConversions {
 public:
  /// The name of the conversions' thread, as /proc shows it.
  static constexpr const char* kThreadName = "ari2xls-files";

  /// Conversions in `context` (units and files of their own, not the dialogue's), each table
  /// told to `listener` where there is one, the lines to `report`, taking turns with the
  /// dialogue of `console`.
  FileConversions(WindowConsole& console, ConversionContext& context, BatchReport& report,
                  TableFileListener* listener);
  /// Waits for the request under way, drops the ones not begun.
  ~FileConversions();
  FileConversions(const FileConversions&) = delete;
  FileConversions& operator=(const FileConversions&) = delete;

  /// Queues the conversion of `paths` (host paths, files or folders) as one request (any thread).
  void convert(std::vector<std::string> paths);
  /// The window closes (its thread): no request begins any more, and the one under way starts no
  /// further data set. Returns at once; the units are closed by the caller.
  void close();
  /// True while a request waits for its turn or converts.
  bool busy();

 private:
  /// The thread's loop.
  void run();
  /// Whether no request may begin any more.
  bool ended() const { return ended_.load(); }

  WindowConsole& console_;
  ConversionContext& context_;
  BatchReport& report_;
  TableFileListener* listener_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string>> queue_;  ///< under mutex_
  bool converting_ = false;                     ///< under mutex_
  BatchConversion* current_ = nullptr;          ///< under mutex_
  bool stoppedForGood_ = false;                 ///< under mutex_
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_FILE_CONVERSIONS_H_
