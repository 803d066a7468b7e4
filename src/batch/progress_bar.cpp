#include "batch/progress_bar.h"

#include <cmath>
#include <cstdio>

#include "console/output_stream.h"
#include "console/terminal_facts.h"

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
  enabled_ = !stopped_ && total > 1 && terminal_.isTerminal();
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
  if (!visible_ || stopped_ || !mayErase()) return;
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
  if (!visible_ || !mayErase()) return;
  visible_ = false;
  // Nothing draws any more: the erase needs no lock, and waits for the terminal no longer than
  // the limit either.
  lock.unlock();
  if (out_.waitUntilWritable(deadline)) out_.write(kEraseLine);
}

void ProgressBar::draw(std::unique_lock<std::mutex>& lock, std::size_t done,
                       Clock::time_point now) {
  // In the background a write to the terminal may stop the process (stty tostop), and a bar
  // drawn there would run over what the foreground shows; it waits for the foreground.
  lastDraw_ = now;
  inBackground_ = !terminal_.inForeground();
  if (inBackground_) return;
  double seconds = std::chrono::duration<double>(now - start_).count();
  std::size_t width = terminal_.columns();
  if (width == 0) width = kDefaultWidth;
  visible_ = true;
  write(lock, "\r" + progressLine(done, total_, seconds, width) + "\x1b[K");
}

bool ProgressBar::mayErase() {
  return terminal_.inForeground() || terminal_.passesBackgroundOutput();
}

void ProgressBar::write(std::unique_lock<std::mutex>& lock, const std::string& bytes) {
  // The lock is not held across the write: a terminal whose output is stopped keeps the write
  // waiting, and a closing console must still be able to stop the bar meanwhile.
  writing_ = true;
  lock.unlock();
  uint32_t error = out_.write(bytes);
  lock.lock();
  writing_ = false;
  writeEnded_.notify_all();
  // A terminal that takes no more shows no bar; the batch goes on.
  if (error != 0) enabled_ = false;
}

}  // namespace ari2xls
