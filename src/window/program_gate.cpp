/*
 * Holds or frees the program's thread through flags that share one mutex and one condition
 * variable. Setters change a flag through notifyAll(), and each waiter then tests its condition
 * again. A stop overrides pause and close, except in waitFor().
 */
#include "window/program_gate.h"

namespace ari2xls {

void ProgramGate::pause() {
  notifyAll([this] { paused_ = true; });
}

void ProgramGate::resume() {
  notifyAll([this] { paused_ = false; });
}

void ProgramGate::beginClose() {
  notifyAll([this] { closing_ = true; });
}

void ProgramGate::stop() {
  notifyAll([this] { stopped_ = true; });
}

void ProgramGate::reopen() {
  // closing_ is left set, so console operations would still wait after beginClose().
  notifyAll([this] {
    stopped_ = false;
    paused_ = false;
  });
}

void ProgramGate::enterConsoleOperation() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitWhile(lock, [this] { return paused_ || closing_; });
}

void ProgramGate::enterFileOperation() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With both flags set this is false, so beginClose() frees a write held by pause().
  waitWhile(lock, [this] { return paused_ && !closing_; });
}

void ProgramGate::waitUntil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(mutex_);
  // stopped_ is tested first, so a `done` with side effects does not run after stop().
  changed_.wait(lock, [&] { return stopped_ || done(); });
  if (stopped_) throw ProgramStopped{};
}

void ProgramGate::waitFor(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, done);
}

void ProgramGate::notifyAll(const std::function<void()>& change) {
  {
    // The mutex is not recursive: `change` must not call a method that locks it.
    std::lock_guard<std::mutex> lock(mutex_);
    change();
  }
  changed_.notify_all();
}

bool ProgramGate::holdsProgram() {
  std::lock_guard<std::mutex> lock(mutex_);
  return holding_;
}

bool ProgramGate::closing() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closing_;
}

void ProgramGate::waitWhile(std::unique_lock<std::mutex>& lock, const std::function<bool()>& held) {
  if (!stopped_ && held()) {
    holding_ = true;
    changed_.wait(lock, [&] { return stopped_ || !held(); });
    holding_ = false;
  }
  if (stopped_) throw ProgramStopped{};
}

}  // namespace ari2xls
