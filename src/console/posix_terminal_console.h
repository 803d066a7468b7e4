#ifndef ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_
#define ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "charset/charset_converter.h"
#include "console/host_console.h"
#include "console/line_reader.h"
#include "console/terminal_console_setup.h"

namespace ari2xls {

/// The console on a plain terminal: output lines on stdout, typed lines from stdin, boxes and the
/// end-of-run question on stderr, closing by the end of stdin or by SIGINT, SIGTERM or SIGHUP.
///
/// run() keeps the main thread for the console and runs the program on a thread of its own. The
/// main thread waits for a signal; closing the console from the program's thread wakes it with
/// kWakeSignal. Whichever way the console closes, the main thread runs the close handler and ends
/// the process, so the units are closed once and from one place.
class TerminalConsole : public HostConsole {
 public:
  /// The signal by which closeConsole() wakes the main thread.
  static constexpr int kWakeSignal = SIGUSR1;

  explicit TerminalConsole(TerminalConsoleSetup setup);

  uint32_t writeLine(std::string_view line) override;
  ReadLineStatus readLine(std::string& line, uint32_t* systemError) override;
  void showMessageBox(std::string_view caption, std::string_view text) override;
  /// One line on stderr: "ari2xls: FILENAME is HOSTPATH".
  void showHostPath(std::string_view fileName, std::string_view hostPath) override;
  bool askYesNo(std::string_view caption, std::string_view text) override;
  void setStatusWord(std::string_view word) override;
  void markRunEnded(int status) override;
  [[noreturn]] void closeConsole() override;
  [[noreturn]] void keepOpen() override;
  std::string programName() override;
  bool usesJapaneseTexts() override;
  std::string describeSystemError(uint32_t code) override;

  /// Runs `program` on a thread of its own and keeps the calling (main) thread until the console
  /// closes; then runs `closeHandler` and ends the process. Never returns.
  [[noreturn]] void run(std::function<void()> program, std::function<void()> closeHandler);

 private:
  /// Writes the box text to the error descriptor.
  void writeBox(std::string_view caption, std::string_view text, std::string_view buttons);
  /// closeConsole() without virtual dispatch, so that callers know it does not return.
  [[noreturn]] void requestClose();
  /// The main thread's part: waits for the close and ends the process.
  [[noreturn]] void waitForClose();
  /// Runs the close handler and ends the process; `signal` is 0 for closeConsole().
  [[noreturn]] void endProcess(int signal);

  TerminalConsoleSetup setup_;
  CharsetConverter converter_;
  LineReader reader_;
  std::function<void()> closeHandler_;
  pthread_t mainThread_{};
  std::atomic<bool> running_{false};
  std::atomic<bool> closeRequested_{false};
  std::atomic<int> runStatus_{-1};
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_POSIX_TERMINAL_CONSOLE_H_
