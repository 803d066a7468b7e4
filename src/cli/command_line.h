#ifndef ARI2XLS_CLI_COMMAND_LINE_H_
#define ARI2XLS_CLI_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/drive_map.h"

namespace ari2xls {

/// The longest settle time of --settle, in seconds: a day.
inline constexpr long long kLongestSettleSeconds = 86400;

/// The most data sets a batch converts at a time: far more than any machine's processors the
/// converter could keep busy, and few enough threads for any system to start.
inline constexpr unsigned kMaxJobs = 1024;

/// The two executables: their command lines take different options and answer with their own
/// texts.
enum class Program { kTerminal, kWindow };

/// What a command line asks the converter to do.
enum class CommandAction { kRun, kHelp, kVersion, kBad };

/// A command line taken apart: the options in the order of the conventions of a command-line
/// tool (long options with `=VALUE` or the next argument, unambiguous abbreviations, bundled
/// short options, `--` before operands, operands anywhere).
struct CommandLine {
  CommandAction action = CommandAction::kRun;
  /// For kBad: what was wrong, without the program's name, e.g. "unrecognized option '--bogus'".
  std::string problem;
  /// The drives of --drive and the data directory of --data-dir; the environment is not read.
  DriveMap drives;
  /// --new: convert only data sets whose table is missing or out of date.
  bool onlyNew = false;
  /// -v, --verbose: one line on stdout per table written.
  bool verbose = false;
  /// -q, --quiet: no summary and no progress in a batch; no end-of-run question after a normal
  /// end of the dialogue whose input is not a terminal. Failures are told all the same.
  bool quiet = false;
  /// -j, --jobs: how many data sets a batch converts at a time; 0 for one a processor the
  /// process may run on (-j without a number).
  unsigned jobs = 1;
  /// --output-dir DIR: the directory that takes the tables (and workbooks) of a batch in place
  /// of each data set's own folder; it has to exist, which the start checks.
  std::optional<std::string> outputDirectory;
  /// --workbook: the workbook <base>ari.xlsx beside each table file, in both forms of use.
  bool workbook = false;
  /// --watch: convert the data sets of the DIR operands as they arrive.
  bool watch = false;
  /// --once: with --watch, convert what the start of the watch would, then end.
  bool once = false;
  /// --settle SECONDS: how long a data set's files must be left alone before the watch
  /// converts it, in nanoseconds.
  long long settleNanoseconds = 1000000000;
  /// The FILE.ari operands, as given (the DIR operands with --watch); none for the dialogue.
  std::vector<std::string> operands;
};

/// Takes the arguments after the program's name apart. --help and --version take effect where
/// they stand: what follows them is not looked at. The window holds the dialogue only: operands
/// and the batch's options are bad on its command line.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments,
                             Program program = Program::kTerminal);

/// The name of `program`'s executable, which its messages start with: "ari2xls".
std::string_view programName(Program program);
/// The --help text of `program`: its forms of use, the options, the environment and the exit
/// statuses.
std::string_view helpText(Program program = Program::kTerminal);
/// The --version text of `program`.
std::string_view versionText(Program program = Program::kTerminal);
/// What `program` writes on stderr for a bad command line: the problem after the program's
/// name, then the line that points to --help.
std::string refusalText(Program program, std::string_view problem);

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_COMMAND_LINE_H_
