#ifndef ARI2XLS_CONSOLE_WIN32_TERMINAL_CONSOLE_H_
#define ARI2XLS_CONSOLE_WIN32_TERMINAL_CONSOLE_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "charset/charset_converter.h"
#include "console/terminal_console_base.h"
#include "console/terminal_console_setup.h"

namespace ari2xls {

/// The console on a Windows console or redirected standard streams: output lines on stdout,
/// typed lines from stdin, boxes and the end-of-run question on stderr. On the console itself
/// text is shown and typed in code page 932; redirected streams carry the program's bytes
/// unchanged, no CR added, as on Linux.
///
/// The console closes at the end of stdin (Ctrl-Z typed on the console, the end of a pipe or a
/// file) once the run has ended, and at any time by a console control event: Ctrl-C, Ctrl-Break,
/// the console window closed, log-off and shutdown. Exit statuses:
///   0 or 1       the run's own, once it has ended (also when the console closes later);
///   1            a close before the run has ended that no event caused (the end of stdin at the
///                question, say): a failed run must not look like success;
///   0xC000013A   (STATUS_CONTROL_C_EXIT) any control event while the run was still going: the
///                status the system itself gives a console program that such an event ends, the
///                counterpart of 128 + N on Linux. Window close, log-off and shutdown give it
///                too: the system has no status of its own for them.
///
/// run() keeps the main thread for the console and runs the program on a thread of its own. A
/// control event (delivered on a thread the system starts) and closeConsole() from the program's
/// thread both wake the main thread, which runs the close handler and ends the process, so the
/// units are closed once and from one place. The thread of a control event waits meanwhile: the
/// system would end the process as soon as the handler returned. For the window closed, log-off
/// and shutdown the system allows a few seconds only and then ends the process itself.
class TerminalConsole : public TerminalConsoleBase {
 public:
  explicit TerminalConsole(TerminalConsoleSetup setup);

  std::string programName() override;

  /// Takes the console control event `event` (CTRL_C_EVENT ... CTRL_SHUTDOWN_EVENT) as the
  /// system delivers it: wakes the main thread to close the console and waits for the end of
  /// the process. False, so that the system's own handling follows, where no console runs.
  static bool takeControlEvent(unsigned long event);

 private:
  bool inputIsTyped() override;
  /// Installs the handler of the console's control events.
  void prepareRun() override;
  [[noreturn]] void requestClose() override;
  [[noreturn]] void waitForClose() override;
  /// Runs the close handler and ends the process; `closedByEvent` for a control event.
  [[noreturn]] void endProcess(bool closedByEvent);

  // From the ANSI code page that the program's path comes in to code page 932.
  CharsetConverter pathConverter_;
  std::thread::id mainThread_;
  // What wakes the main thread: closeConsole() from the program's thread, or a control event.
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool closeRequested_ = false;
  bool closedByEvent_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_TERMINAL_CONSOLE_H_
