#ifndef ARI2XLS_CONSOLE_TERMINAL_CONSOLE_BASE_H_
#define ARI2XLS_CONSOLE_TERMINAL_CONSOLE_BASE_H_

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

/// What the terminal console does the same on every platform: output lines on the output
/// stream, typed lines from the input stream, the boxes, the host-path note and the end-of-run
/// question on the error stream, all in the console's character set; the quiet end; the program
/// run on a thread of its own while the main thread waits for the close. How the close reaches
/// the main thread and how the process ends is the platform's TerminalConsole.
class TerminalConsoleBase : public HostConsole {
 public:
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
  bool usesJapaneseTexts() override;
  std::string describeSystemError(uint32_t code) override;

  /// Runs `program` on a thread of its own and keeps the calling (main) thread until the console
  /// closes; then runs `closeHandler` and ends the process. Never returns.
  [[noreturn]] void run(std::function<void()> program, std::function<void()> closeHandler);

 protected:
  /// A console started with `setup` whose lines, boxes and typed text are in the host character
  /// set `consoleCodeset` (one that passes the program's bytes unchanged converts nothing).
  TerminalConsoleBase(const TerminalConsoleSetup& setup, std::string_view consoleCodeset);

  /// Whether someone types at the input stream: a terminal or console, not a pipe or a file.
  virtual bool inputIsTyped() = 0;
  /// On the main thread, before the program's thread starts: readies the process so that every
  /// way the console closes reaches the main thread's wait.
  virtual void prepareRun() = 0;
  /// Closes the console from any thread; the main thread ends the process.
  [[noreturn]] virtual void requestClose() = 0;
  /// The main thread's part of run(): waits for the close and ends the process.
  [[noreturn]] virtual void waitForClose() = 0;

  /// Runs the close handler that run() was given, if any, before the process ends.
  void runCloseHandler();

  /// What the console was started with.
  const TerminalConsoleSetup& setup() const { return setup_; }
  /// Between the program's bytes and the console's character set.
  CharsetConverter& converter() { return converter_; }
  /// Whether run() has started the program's thread (or is about to).
  bool running() const { return running_.load(); }
  /// The run's status once it has ended; -1 before.
  int runStatus() const { return runStatus_.load(); }

 private:
  /// requestClose(), which never returns: a virtual call does not show the compiler so.
  [[noreturn]] void close();
  /// Writes the box text to the error stream.
  void writeBox(std::string_view caption, std::string_view text, std::string_view buttons);

  TerminalConsoleSetup setup_;
  CharsetConverter converter_;
  LineReader reader_;
  std::function<void()> closeHandler_;
  std::atomic<bool> running_{false};
  std::atomic<int> runStatus_{-1};
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_TERMINAL_CONSOLE_BASE_H_
