#ifndef ARI2XLS_CLI_START_UP_H_
#define ARI2XLS_CLI_START_UP_H_

#include <functional>
#include <string>

#include "cli/command_line.h"

namespace ari2xls {

/// What the start of either executable has found once its command line asks for a run.
struct StartUp {
  Program program = Program::kTerminal;
  /// The command line, its drives completed from the environment.
  CommandLine line;
  /// The path the program was started by (argv[0]); empty when there is none.
  std::string programPath;
  /// The locale's character set, as nl_langinfo(CODESET) names it.
  std::string hostCodeset;
  /// True for the Japanese status words and end-of-run question.
  bool japaneseTexts = false;
};

/// The start of `program`, the same for both executables: occupies the closed standard streams
/// before anything opens a file, takes the locale from the environment, and reads the command
/// line. --help, --version and a bad command line are answered here and end the start with
/// their status (0, 1 when stdout cannot take the text, 2); so do a standard stream that cannot
/// be occupied and --workbook in a build without the workbook writer (1). Otherwise the drives of
/// the environment, the locale's character set and the language are read, and `run` gets what was
/// found: its result is the exit status. Memory that runs out before the program's thread can
/// report it is said here, with status 1.
int startUp(Program program, int argc, char** argv, const std::function<int(StartUp&)>& run);

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_START_UP_H_
