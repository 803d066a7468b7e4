#ifndef ARI2XLS_CONSOLE_TERMINAL_CONSOLE_SETUP_H_
#define ARI2XLS_CONSOLE_TERMINAL_CONSOLE_SETUP_H_

#include <string>

namespace ari2xls {

/// What a TerminalConsole is started with, on every platform.
struct TerminalConsoleSetup {
  /// The path the program was started by (argv[0]; on Windows in the system's ANSI code page).
  std::string programPath;
  /// The host's character set, as nl_langinfo(CODESET) names it. A Windows console is read and
  /// written in code page 932 itself and redirected streams carry the program's bytes, so the
  /// Windows console converts nothing by it.
  std::string hostCodeset;
  /// True for the Japanese status words and question.
  bool japaneseTexts = false;
  /// True to leave out the end-of-run question after a normal end with status 0 where the
  /// input is not a terminal or console: the console closes at once, as a Yes would close it.
  bool quietEnd = false;
  /// Where typed lines come from, output lines go, and boxes are shown: descriptors on POSIX; on
  /// Windows 0, 1 and 2 are the process's standard handles, any other number a descriptor of the
  /// C runtime.
  int inputFd = 0;
  int outputFd = 1;
  int errorFd = 2;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_TERMINAL_CONSOLE_SETUP_H_
