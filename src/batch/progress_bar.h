#ifndef ARI2XLS_BATCH_PROGRESS_BAR_H_
#define ARI2XLS_BATCH_PROGRESS_BAR_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace ari2xls {

class OutputStream;
class TerminalFacts;

/// The bar's line for `done` of `total` data sets after `seconds`, at most `width` columns:
/// "[#####.....]  12/40  6.0/s  0:04 left".
std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t width);

/// A one-line progress bar kept up to date on a terminal and erased at the end. It is shown only
/// where its stream is a terminal and there is more than one data set, so nothing of it
/// reaches a pipe or a file, and only while the process is in the terminal's foreground, so that
/// it never stops a background process. The program's thread draws it; a console that closes may
/// erase it for good from another thread. Their uses of the bar's state are serialised, but no
/// write to the terminal is made under the lock: a terminal whose output is stopped must not keep
/// a closing console waiting.
class ProgressBar {
 public:
  /// A bar on `out`, whose terminal `terminal` describes; not shown until start().
  ProgressBar(OutputStream& out, TerminalFacts& terminal) : out_(out), terminal_(terminal) {}

  /// Starts the bar for `total` data sets; shows 0 of `total` at once where it is shown at all.
  void start(std::size_t total);
  /// Shows that `done` data sets are done; redraws at most ten times a second, and at the end.
  void update(std::size_t done);
  /// Erases the bar so that a line can be written in its place; the next update draws it again.
  void erase();
  /// Erases the bar for good: the process is ending. Waits at most 2 s for the terminal; where it
  /// takes nothing by then, the bar stays as it is.
  void stop();

 private:
  using Clock = std::chrono::steady_clock;

  /// Draws the bar, where the process is in the terminal's foreground; `lock` holds the mutex.
  void draw(std::unique_lock<std::mutex>& lock, std::size_t done, Clock::time_point now);
  /// Whether the bar may be erased: in the foreground, and in the background where the terminal
  /// lets output of background processes through, so that a line written after it does not
  /// stand behind a stale bar.
  bool mayErase();
  /// Writes `bytes` to the terminal with the mutex released meanwhile; `lock` holds it before and
  /// after.
  void write(std::unique_lock<std::mutex>& lock, const std::string& bytes);

  OutputStream& out_;
  TerminalFacts& terminal_;
  std::mutex mutex_;
  /// Signalled when the program's thread has finished a write.
  std::condition_variable writeEnded_;
  std::size_t total_ = 0;
  bool enabled_ = false;
  bool visible_ = false;
  bool stopped_ = false;
  /// The program's thread is writing to the terminal, without the lock.
  bool writing_ = false;
  /// The last draw found the process in the background and drew nothing.
  bool inBackground_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_PROGRESS_BAR_H_
