#ifndef ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_
#define ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>

#include "console/terminal_console_base.h"
#include "console/terminal_console_setup.h"

namespace ari2xls {

/// The console on a plain terminal: output lines on stdout, typed lines from stdin, boxes and the
/// end-of-run question on stderr, closing by the end of stdin or by SIGINT, SIGTERM or SIGHUP.
///
/// run() keeps the main thread for the console and runs the program on a thread of its own. The
/// main thread waits for a signal; closing the console from the program's thread wakes it with
/// kWakeSignal. Whichever way the console closes, the main thread runs the close handler and ends
/// the process, so the units are closed once and from one place.
class TerminalConsole : public TerminalConsoleBase {
 public:
  /// The signal by which closeConsole() wakes the main thread.
  static constexpr int kWakeSignal = SIGUSR1;

  explicit TerminalConsole(TerminalConsoleSetup setup);

  std::string programName() override;

 private:
  bool inputIsTyped() override;
  /// Ignores SIGPIPE and SIGXFSZ and blocks the console's signals, which the program's thread
  /// inherits.
  void prepareRun() override;
  [[noreturn]] void requestClose() override;
  [[noreturn]] void waitForClose() override;
  /// Runs the close handler and ends the process; `signal` is 0 for closeConsole().
  [[noreturn]] void endProcess(int signal);

  pthread_t mainThread_{};
  std::atomic<bool> closeRequested_{false};
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_
