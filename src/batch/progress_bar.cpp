#include "batch/progress_bar.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "console/write_all.h"

namespace ari2xls {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
/// The longest a closing console waits for the terminal to take the erasing of the bar, as long
/// as it waits for anything else while closing.
constexpr auto kStopLimit = std::chrono::seconds(2);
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

/// Whether writing to the terminal on `fd` can never stop the process: it is in the terminal's
/// foreground, or the terminal is not its controlling one (only that one stops a background
/// writer).
bool inForeground(int fd) {
  pid_t group = ::tcgetpgrp(fd);
  return group == -1 ? errno == ENOTTY : group == ::getpgrp();
}

/// Whether the bar may be erased on `fd`: in the foreground, and in the background where the
/// terminal lets output of background processes through, so that a line written after it does
/// not stand behind a stale bar.
bool mayErase(int fd) {
  if (inForeground(fd)) return true;
  struct termios settings {};
  return ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & TOSTOP) == 0;
}

/// Waits until `fd` takes output or `deadline` passes; whether it takes output.
bool waitUntilWritable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd entry {
      fd, POLLOUT, 0
    };
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return (entry.revents & POLLOUT) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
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
  std::unique_lock<std::mutex> lock(mutex_);
  total_ = total;
  start_ = Clock::now();
  enabled_ = !stopped_ && total > 1 && ::isatty(fd_) == 1;
  if (enabled_) draw(lock, 0, start_);
}

void ProgressBar::update(std::size_t done) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  // A bar erased for a line comes back at once; one kept back in the background is looked at
  // again no more often than it is redrawn.
  bool due = (!visible_ && !inBackground_) || done == total_ || now - lastDraw_ >= kRedrawInterval;
  if (due) draw(lock, done, now);
}

void ProgressBar::erase() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!visible_ || stopped_ || !mayErase(fd_)) return;
  visible_ = false;
  write(lock, std::string(kEraseLine));
}

void ProgressBar::stop() {
  const Clock::time_point deadline = Clock::now() + kStopLimit;
  std::unique_lock<std::mutex> lock(mutex_);
  enabled_ = false;
  stopped_ = true;
  // A line being drawn is erased only once it is all out. A terminal that takes nothing (its
  // output stopped) keeps the program's thread in its write for as long as it likes; the process
  // ends all the same, with the bar left as it is.
  if (!writeEnded_.wait_until(lock, deadline, [this] { return !writing_; })) return;
  if (!visible_ || !mayErase(fd_)) return;
  visible_ = false;
  // Nothing draws any more: the erase needs no lock, and waits for the terminal no longer than
  // the limit either.
  lock.unlock();
  if (waitUntilWritable(fd_, deadline)) writeAll(fd_, kEraseLine);
}

void ProgressBar::draw(std::unique_lock<std::mutex>& lock, std::size_t done,
                       Clock::time_point now) {
  // In the background a write to the terminal may stop the process (stty tostop), and a bar
  // drawn there would run over what the foreground shows; it waits for the foreground.
  lastDraw_ = now;
  inBackground_ = !inForeground(fd_);
  if (inBackground_) return;
  double seconds = std::chrono::duration<double>(now - start_).count();
  visible_ = true;
  write(lock, "\r" + progressLine(done, total_, seconds, terminalWidth(fd_)) + "\x1b[K");
}

void ProgressBar::write(std::unique_lock<std::mutex>& lock, const std::string& bytes) {
  // The lock is not held across the write: a terminal whose output is stopped keeps the write
  // waiting, and a closing console must still be able to stop the bar meanwhile.
  writing_ = true;
  lock.unlock();
  uint32_t error = writeAll(fd_, bytes);
  lock.lock();
  writing_ = false;
  writeEnded_.notify_all();
  // A terminal that takes no more shows no bar; the batch goes on.
  if (error != 0) enabled_ = false;
}

}  // namespace ari2xls
