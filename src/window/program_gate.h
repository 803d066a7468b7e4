#ifndef ARI2XLS_WINDOW_PROGRAM_GATE_H_
#define ARI2XLS_WINDOW_PROGRAM_GATE_H_

#include <condition_variable>
#include <functional>
#include <mutex>

namespace ari2xls {

/// Thrown on the program's thread once the console has stopped it: it unwinds the program to the
/// top of its thread, which then ends.
struct ProgramStopped {};

/// Where the program's thread may go on: the window's Pause holds it at its next console or file
/// operation, Resume lets it go. Once the window closes, file operations pass, even paused, so
/// that a table file being written is completed (the unit table connects no new file after the
/// close), while console operations wait for good.
///
/// Every wait of the program's thread on the window goes through here, so that stop() can end
/// them all.
class ProgramGate {
 public:
  /// Holds the program at its next operation (the window's thread).
  void pause();
  /// Lets a paused program go on (the window's thread).
  void resume();
  /// From now on file operations pass and console operations wait until stop().
  void beginClose();
  /// Ends every wait, present and future, with ProgramStopped.
  void stop();
  /// Lets a new program's thread pass again once the stopped one has ended: neither paused nor
  /// stopped. Not after beginClose().
  void reopen();

  /// Before a console operation (the program's thread).
  void enterConsoleOperation();
  /// Before a file operation (the program's thread).
  void enterFileOperation();
  /// Waits until `done` holds (checked under the gate's lock), or throws ProgramStopped. Others
  /// make `done` true under notifyAll().
  void waitUntil(const std::function<bool()>& done);
  /// Waits until `done` holds (checked under the gate's lock), whatever stop() does: for a
  /// thread other than the program's, whose `done` has an end of its own.
  void waitFor(const std::function<bool()>& done);
  /// Runs `change` under the gate's lock and wakes every wait (any thread).
  void notifyAll(const std::function<void()>& change);

  /// True while the program's thread waits at the gate for Resume or for the end.
  bool holdsProgram();
  /// True once beginClose() has been called.
  bool closing();
  /// closing(), for a `done` of waitFor() or waitUntil(), which runs under the gate's lock.
  bool closingLocked() const { return closing_; }

 private:
  /// Waits while `held()` is true; throws ProgramStopped once stopped.
  void waitWhile(std::unique_lock<std::mutex>& lock, const std::function<bool()>& held);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool closing_ = false;
  bool stopped_ = false;
  bool holding_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_PROGRAM_GATE_H_
