#include "batch/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "console/write_all.h"

namespace ari2xls {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
/// Where the terminal does not say its width.
constexpr std::size_t kDefaultWidth = 80;
/// Moves to the start of the line and clears it.
constexpr std::string_view kEraseLine = "\r\x1b[K";

/// "m:ss" or "h:mm:ss".
std::string clockText(double seconds) {
  long total = std::lround(seconds);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::size_t terminalWidth(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t width) {
  std::string rate = "-/s";
  std::string left = "-:-- left";
  if (done > 0 && seconds > 0) {
    double perSecond = static_cast<double>(done) / seconds;
    char text[32];
    std::snprintf(text, sizeof text, perSecond < 10 ? "%.1f/s" : "%.0f/s", perSecond);
    rate = text;
    left = clockText(static_cast<double>(total - done) / perSecond) + " left";
  }
  std::string counts = std::to_string(done) + "/" + std::to_string(total);
  std::string tail = "  " + counts + "  " + rate + "  " + left;
  // The last column stays free: writing into it makes some terminals wrap the line.
  std::size_t room = width > tail.size() + 3 ? width - 1 - tail.size() - 2 : 0;
  if (room < 10) return tail.substr(2).substr(0, width > 0 ? width - 1 : 0);
  std::size_t filled = total == 0 ? room : room * done / total;
  return "[" + std::string(filled, '#') + std::string(room - filled, '.') + "]" + tail;
}

void ProgressBar::start(std::size_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ = total;
  start_ = Clock::now();
  enabled_ = !stopped_ && total > 1 && ::isatty(fd_) == 1;
  if (enabled_) draw(0, start_);
}

void ProgressBar::update(std::size_t done) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (!visible_ || done == total_ || now - lastDraw_ >= kRedrawInterval) draw(done, now);
}

void ProgressBar::erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  eraseLocked();
}

void ProgressBar::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  eraseLocked();
  enabled_ = false;
  stopped_ = true;
}

void ProgressBar::eraseLocked() {
  if (!visible_) return;
  write(std::string(kEraseLine));
  visible_ = false;
}

void ProgressBar::draw(std::size_t done, Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  write("\r" + progressLine(done, total_, seconds, terminalWidth(fd_)) + "\x1b[K");
  visible_ = true;
  lastDraw_ = now;
}

void ProgressBar::write(const std::string& bytes) {
  // A terminal that takes no more shows no bar; the batch goes on.
  if (writeAll(fd_, bytes) != 0) enabled_ = false;
}

}  // namespace ari2xls
