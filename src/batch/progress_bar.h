#ifndef ARI2XLS_BATCH_PROGRESS_BAR_H_
#define ARI2XLS_BATCH_PROGRESS_BAR_H_

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace ari2xls {

/// The bar's line for `done` of `total` data sets after `seconds`, at most `width` columns:
/// "[#####.....]  12/40  6.0/s  0:04 left".
std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t width);

/// A one-line progress bar kept up to date on a terminal and erased at the end. It is shown only
/// where its descriptor is a terminal and there is more than one data set, so nothing of it
/// reaches a pipe or a file. The program's thread draws it; a console that closes may erase it
/// for good from another thread, so every use is serialised.
class ProgressBar {
 public:
  /// A bar on `fd`, not shown until start().
  explicit ProgressBar(int fd) : fd_(fd) {}

  /// Starts the bar for `total` data sets; shows 0 of `total` at once where it is shown at all.
  void start(std::size_t total);
  /// Shows that `done` data sets are done; redraws at most ten times a second, and at the end.
  void update(std::size_t done);
  /// Erases the bar so that a line can be written in its place; the next update draws it again.
  void erase();
  /// Erases the bar for good: the process is ending.
  void stop();

 private:
  using Clock = std::chrono::steady_clock;

  void eraseLocked();
  void draw(std::size_t done, Clock::time_point now);
  void write(const std::string& bytes);

  int fd_;
  std::mutex mutex_;
  std::size_t total_ = 0;
  bool enabled_ = false;
  bool visible_ = false;
  bool stopped_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_PROGRESS_BAR_H_
