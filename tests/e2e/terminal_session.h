#ifndef ARI2XLS_TESTS_E2E_TERMINAL_SESSION_H_
#define ARI2XLS_TESTS_E2E_TERMINAL_SESSION_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_harness.h"

namespace e2e {

/// A process whose stdin, stdout and stderr are the one pseudo-terminal it controls, driven the
/// way a person at a terminal does: reading the screen and typing keys.
class TerminalSession {
 public:
  /// Starts argv[0] on a new pseudo-terminal with exactly `environment` in `workingDirectory`.
  TerminalSession(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::string& workingDirectory);
  /// Kills the process if it still runs.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Types keys: the bytes go to the terminal as if typed (Enter is "\r", Ctrl-D "\x04").
  void type(std::string_view keys);
  /// Reads the screen until it holds `needle` at or after `from`; false at the limit or the end.
  bool waitForScreen(std::string_view needle, std::chrono::milliseconds limit, size_t from = 0);
  /// Reads the screen for `duration`; true if the process is still running afterwards.
  bool stillRunningAfter(std::chrono::milliseconds duration);
  /// The process id, for signals and for reading what the system knows of it.
  pid_t pid() const { return pid_; }
  /// Everything shown on the terminal so far, typed echo included, line ends as "\r\n".
  const std::string& screen() const { return screen_; }
  /// Reads until the process has ended, killing it (and failing the test) at the limit; `out`
  /// of the result is the whole screen.
  RunResult finish(std::chrono::milliseconds limit = kRunTimeout);

 private:
  using Clock = std::chrono::steady_clock;
  /// Reads what the terminal shows until `done` holds, the process ended, or the deadline.
  template <typename Done>
  void pump(Clock::time_point deadline, Done done);
  /// Reaps the process if it has ended.
  void reap(bool block);

  pid_t pid_ = -1;      ///< the process, -1 if none
  int master_ = -1;     ///< our side of the pseudo-terminal
  bool ended_ = false;  ///< the process has been reaped
  int waitStatus_ = 0;  ///< its wait status once reaped
  std::string screen_;  ///< what the terminal showed
};

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_TERMINAL_SESSION_H_
