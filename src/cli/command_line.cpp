/*
 * Turns the arguments of either program into a CommandLine and holds the help, version and refusal
 * texts that go with it. parseCommandLine runs a Parser over the arguments: each one is an
 * operand, a long option or a bundle of short letters, looked up in kOptions and given its effect
 * by apply. Problems are not thrown but stored in the CommandLine as an action and a message, and
 * any action other than kRun stops the parsing. Checks on combinations of options come after the
 * last argument, so the order of the options does not matter to them. The limits of the window
 * program come last, on a line that the parser has accepted.
 */
#include "cli/command_line.h"

#include <array>
#include <optional>

#include "console/quoted_name.h"

namespace ari2xls {
namespace {

/// The options of the command line.
enum class OptionId {
  // An option needs three things here: its identifier, a row in kOptions that makes it reachable,
  // and a case in Parser::apply that gives it an effect.
  kHelp,
  kVersion,
  kVerbose,
  kQuiet,
  kNew,
  kJobs,
  kWorkbook,
  kDrive,
  kDataDir,
  kOutputDir,
  kWatch,
  kOnce,
  kSettle
};

/// Whether an option takes a value: never, always, or only where one is given (`--jobs=N`, `-jN`,
/// or a next argument of digits alone, so that `-j a.ari` leaves the operand an operand).
enum class ValueUse { kNone, kRequired, kOptional };

/// One option: its long name (without "--"), its short letter (0 for none), and whether it takes
/// a value.
struct OptionEntry {
  OptionId id;
  // Matched in full or by any beginning that fits no other row, so a new name can make an
  // abbreviation ambiguous that worked before.
  std::string_view longName;
  // parseShort passes a value only to options of kOptional. An option of kRequired that gets a
  // letter here also needs parseShort to fetch its value.
  char shortName;
  ValueUse value;
};

// The size must equal the number of rows: a larger one would add empty rows, whose id is the first
// enumerator, kHelp. The order of the rows is the order in which an ambiguous abbreviation lists
// its possibilities.
constexpr std::array<OptionEntry, 13> kOptions = {{
    {OptionId::kHelp, "help", 'h', ValueUse::kNone},
    {OptionId::kVersion, "version", 'V', ValueUse::kNone},
    {OptionId::kVerbose, "verbose", 'v', ValueUse::kNone},
    {OptionId::kQuiet, "quiet", 'q', ValueUse::kNone},
    {OptionId::kNew, "new", 0, ValueUse::kNone},
    {OptionId::kJobs, "jobs", 'j', ValueUse::kOptional},
    {OptionId::kWorkbook, "workbook", 0, ValueUse::kNone},
    {OptionId::kDrive, "drive", 0, ValueUse::kRequired},
    {OptionId::kDataDir, "data-dir", 0, ValueUse::kRequired},
    {OptionId::kOutputDir, "output-dir", 0, ValueUse::kRequired},
    {OptionId::kWatch, "watch", 0, ValueUse::kNone},
    {OptionId::kOnce, "once", 0, ValueUse::kNone},
    {OptionId::kSettle, "settle", 0, ValueUse::kRequired},
}};

/// Whether `text` is a number of digits alone, as a value of --jobs in the next argument must be.
bool allDigits(std::string_view text) {
  // An empty text counts as no number, which is how "--jobs=" comes to be refused rather than read
  // as 0.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The text is one literal joined at compile time, so ARI2XLS_BUG_ADDRESS must be a macro for a
// string literal. The bound of 1024 jobs and the default settle time are written out here and do
// not follow the constants when those change.
constexpr std::string_view kTerminalHelp =
    "Usage: ari2xls [--drive LETTER=DIR]... [--data-dir DIR] [--workbook]\n"
    "       ari2xls [OPTION]... FILE.ari...\n"
    "       ari2xls --watch [OPTION]... [DIR]...\n"
    "       ari2xls -h | --help | -V | --version\n"
    "\n"
    "Converts lab measurement data sets to tab-separated tables. A data set is\n"
    "<base>.ari and <base>.se in d:\\data\\map\\; its table is <base>ari.xls there.\n"
    "\n"
    "Without operands the converter asks for each base name, then for 1 to convert\n"
    "another data set or 0 to end. It reads stdin one answer a line, so the dialogue\n"
    "can be driven by a script.\n"
    "  --workbook         also write the workbook <base>ari.xlsx beside each table:\n"
    "                     the table, the three series by channel and their chart\n"
    "\n"
    "With operands each FILE.ari is converted without a dialogue: its directory\n"
    "stands for d:\\data\\map\\ and its name without .ari is the base name. A data\n"
    "set that fails is reported on stderr and the next one goes on; a summary line\n"
    "on stderr ends the run: converted, failed, up to date and skipped.\n"
    "  --new              convert only data sets whose table is missing or older\n"
    "                     than their .ari or .se file\n"
    "  --output-dir DIR   write the tables (and workbooks) into the directory DIR,\n"
    "                     which must exist, instead of beside each .ari file;\n"
    "                     --new compares with the tables there\n"
    "  -v, --verbose      print the path of each table written on stdout\n"
    "  -q, --quiet        no summary line and no progress bar: only the failures\n"
    "                     are told; in the dialogue, when stdin is not a terminal,\n"
    "                     no end-of-run question after a run that went well\n"
    "  -j, --jobs[=N]     convert N data sets at a time (1 to 1024; without N, one\n"
    "                     for each processor the converter may run on); the lines\n"
    "                     of different data sets may then come in any order\n"
    "\n"
    "With --watch each DIR (default: the directory of d:\\data\\map\\) is watched:\n"
    "at the start every data set whose table is missing or out of date is converted,\n"
    "then each data set again once its .ari and .se files are both there and have\n"
    "been left alone for the settle time. Each conversion is a line on stdout, each\n"
    "failure a line on stderr, both starting with the local time. A signal ends it.\n"
    "  --settle SECONDS   the time a data set's files must be left alone (default 1)\n"
    "  --once             convert what the start finds, then end\n"
    "  --workbook, -v, -j as above; -q: the failure lines alone\n"
    "\n"
    "Drives:\n"
    "  --drive LETTER=DIR map the drive LETTER (either case) to the directory DIR\n"
    "  --data-dir DIR     make d:\\data\\map\\ the directory DIR itself (operands bring\n"
    "                     their own directory)\n"
    "  Without --drive, the environment variable ARI2XLS_DRIVE_<LETTER> (the letter\n"
    "  upper case, e.g. ARI2XLS_DRIVE_D) gives the directory; drive D is the current\n"
    "  directory by default.\n"
    "\n"
    "Environment:\n"
    "  ARI2XLS_DRIVE_<LETTER>     the directory of a drive\n"
    "  LC_ALL, LC_CTYPE, LANG     the terminal's character set (LC_ALL=C: raw bytes)\n"
    "  LC_ALL, LC_MESSAGES, LANG  Japanese end-of-run texts when the language is ja\n"
    "\n"
    "Exit status:\n"
    "  0        the run ended normally; with operands, every data set converted or\n"
    "           was up to date\n"
    "  1        the run ended with an error or a workbook could not be written; with\n"
    "           operands, a data set failed or an operand was not a data set's name\n"
    "  2        bad command line\n"
    "  128+N    ended by signal N (SIGHUP, SIGINT, SIGTERM) while the run was going;\n"
    "           after the end of the run, a signal ends it with the run's status\n"
    "  A watch ended by SIGHUP, SIGINT or SIGTERM exits 0 when every conversion since\n"
    "  its start succeeded, 1 otherwise.\n"
    "\n"
    "Report bugs to: " ARI2XLS_BUG_ADDRESS "\n";

// Tells only of the options that parseCommandLine lets through for the window; one allowed there
// later has to be added here as well.
constexpr std::string_view kWindowHelp =
    "Usage: ari2xls-window [--drive LETTER=DIR]... [--data-dir DIR] [--workbook] [FILE.ari]...\n"
    "       ari2xls-window -h | --help | -V | --version\n"
    "\n"
    "Converts lab measurement data sets to tab-separated tables, in a desktop window. For each\n"
    "base name typed into Graphic1, reads d:\\data\\map\\<base>.ari and <base>.se and writes\n"
    "d:\\data\\map\\<base>ari.xls; answer 1 to convert another data set, 0 to end. The Program\n"
    "menu pauses and resumes the conversion; File > Data folder... chooses the folder that\n"
    "stands for d:\\data\\map\\ from the next data set on, and remembers it.\n"
    "\n"
    "Each FILE.ari named, dropped onto the window or chosen with File > Convert files...\n"
    "is converted as ari2xls converts its operands, while the dialogue waits for input:\n"
    "a line in Graphic1 for each table written and each failure, then the summary.\n"
    "\n"
    "Drives:\n"
    "  --drive LETTER=DIR map the drive LETTER (either case) to the directory DIR\n"
    "  --data-dir DIR     make d:\\data\\map\\ the directory DIR itself (before the folder\n"
    "                     chosen in the window)\n"
    "  --workbook         also write the workbook <base>ari.xlsx beside each table\n"
    "  Without --drive, the environment variable ARI2XLS_DRIVE_<LETTER> (the letter\n"
    "  upper case, e.g. ARI2XLS_DRIVE_D) gives the directory; drive D is the current\n"
    "  directory by default.\n"
    "\n"
    "Exit status:\n"
    "  0        the run ended normally\n"
    "  1        the run ended with an error or a workbook could not be written, the\n"
    "           window was closed while the run was going, or no display could be opened\n"
    "  2        bad command line\n"
    "  128+N    ended by signal N (SIGHUP, SIGINT, SIGTERM) while the run was going;\n"
    "           after the end of the run, a signal ends it with the run's status\n"
    "\n"
    "Report bugs to: " ARI2XLS_BUG_ADDRESS "\n";

/// What follows the name and the version in --version: the copyright, the licence and what it
/// allows, in the form users of command-line tools know.
#define ARI2XLS_VERSION_NOTICE                                                \
  "Copyright (C) 2026 ari2xls developers\n"                                   \
  "License MIT (Expat): see the copyright file installed with the program.\n" \
  "This is free software: you are free to change and redistribute it.\n"      \
  "There is NO WARRANTY, to the extent permitted by law.\n"

// The notice is a macro and not a constant because only literals join with their neighbours at
// compile time; both version texts share it.
constexpr std::string_view kTerminalVersion =
    "ari2xls " ARI2XLS_VERSION "\n" ARI2XLS_VERSION_NOTICE;
constexpr std::string_view kWindowVersion =
    "ari2xls-window " ARI2XLS_VERSION "\n" ARI2XLS_VERSION_NOTICE;

/// An option or a value as a message shows it: between apostrophes, and on one line whatever it
/// holds.
std::string quoted(std::string_view text) { return quotedArgument(text); }

/// Takes apart the arguments one by one into `line`.
class Parser {
 public:
  // Keeps references only, so the arguments and the line must outlive the parser. The line must
  // come in with the action kRun, or parse would stop before the first argument.
  Parser(const std::vector<std::string_view>& arguments, CommandLine& line)
      : arguments_(arguments), line_(line) {}

  // Fills the line from left to right. The first help, version or bad option ends the loop, so
  // "--help --bogus" shows the help while "--bogus --help" is refused.
  void parse() {
    bool optionsEnded = false;
    // The loop has no step of its own: next_ moves on wherever an argument is taken, here or as
    // the value of an option.
    for (next_ = 0; next_ < arguments_.size() && !done();) {
      std::string_view argument = arguments_[next_++];
      // A lone "-" and an empty argument are operands too. The size test also makes sure that
      // parseShort gets at least one letter.
      if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
        line_.operands.emplace_back(argument);
      } else if (argument == "--") {
        // From here on even "-v" is an operand, which is how a file whose name begins with a dash
        // can be given.
        optionsEnded = true;
      } else if (argument.starts_with("--")) {
        parseLong(argument.substr(2));
      } else {
        parseShort(argument.substr(1));
      }
    }
    // Judged only after all arguments, so "--once --watch" is as good as "--watch --once". A line
    // that already asks for help or is bad keeps that action.
    if (!done() && !line_.watch && (line_.once || settleGiven_)) {
      bad(std::string(line_.once ? "--once" : "--settle") + " needs --watch");
    }
    // A watch may go without operands, as it then has a default directory. --quiet is not among
    // these options because it also has a meaning in the dialogue.
    if (!done() && !line_.watch && line_.operands.empty() &&
        (line_.onlyNew || line_.verbose || jobsGiven_ || line_.outputDirectory)) {
      // Names one option even where several lack operands: the first in this order, whatever the
      // order on the command line.
      bad(std::string(line_.onlyNew           ? "--new"
                      : line_.verbose         ? "--verbose"
                      : line_.outputDirectory ? "--output-dir"
                                              : "--jobs") +
          " needs FILE.ari operands");
    }
  }

 private:
  // Help, version and a refusal all count as done; only kRun lets the parsing go on.
  bool done() const { return line_.action != CommandAction::kRun; }
  void bad(std::string problem) {
    line_.action = CommandAction::kBad;
    line_.problem = std::move(problem);
  }

  // Handles one long option, `body` being the argument without its "--". It finds the row first,
  // then settles whether a value is there, and only then applies the option.
  void parseLong(std::string_view body) {
    // Only the first equals sign separates, so "--drive=D=maps" has the name "drive" and the value
    // "D=maps".
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    std::optional<std::string_view> value;
    // "--drive=" has a value that is empty, "--drive" has none. The difference decides below
    // whether the next argument is taken.
    if (equals != std::string_view::npos) value = body.substr(equals + 1);

    const OptionEntry* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const OptionEntry& option : kOptions) {
      // A full name wins over any beginnings counted before it, so an option stays reachable even
      // if its name also begins a longer one.
      if (option.longName == name) {
        found = &option;
        matches = 1;
        break;
      }
      // Every name starts with the empty text, so without the first test "--=x" would be called
      // ambiguous instead of unrecognized. As an example, "--ver" fits both "version" and
      // "verbose" and is refused, while "--vers" fits one and is taken.
      if (!name.empty() && option.longName.starts_with(name)) {
        found = &option;
        ++matches;
        candidates += " " + quoted("--" + std::string(option.longName));
      }
    }
    if (matches == 0) return bad("unrecognized option " + quoted("--" + std::string(name)));
    if (matches > 1) {
      return bad("option " + quoted("--" + std::string(name)) +
                 " is ambiguous; possibilities:" + candidates);
    }
    // Messages from here on show the full name, even where an abbreviation was typed.
    std::string shown = quoted("--" + std::string(found->longName));
    if (found->value == ValueUse::kNone && value) {
      return bad("option " + shown + " doesn't allow an argument");
    }
    if (found->value == ValueUse::kRequired && !value) {
      // The next argument is the value whatever it looks like: in "--drive --help" the text
      // "--help" becomes the drive mapping and no help is shown.
      if (next_ >= arguments_.size()) return bad("option " + shown + " requires an argument");
      value = arguments_[next_++];
    }
    if (found->value == ValueUse::kOptional && !value) value = optionalNextValue();
    apply(*found, value);
  }

  // Handles a bundle such as "-vqj4" letter by letter: verbose, quiet, then jobs with the value
  // "4". Letters before a bad one have already taken effect, but the action is then kBad.
  void parseShort(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const char letter = letters[i];
      const OptionEntry* found = nullptr;
      for (const OptionEntry& option : kOptions) {
        // Rows without a letter hold 0 and must not match a null character in the argument.
        if (option.shortName != 0 && option.shortName == letter) found = &option;
      }
      if (found == nullptr) return bad("invalid option -- " + quoted(std::string_view(&letter, 1)));
      if (found->value == ValueUse::kOptional) {
        // The rest of the bundle is the value (-j4); a bundle that ends here may take the next
        // argument.
        std::optional<std::string_view> value;
        if (i + 1 < letters.size()) {
          value = letters.substr(i + 1);
        } else {
          value = optionalNextValue();
        }
        // An option with an optional value ends the bundle, since the rest of it was the value:
        // "-j4v" asks for "4v" jobs and is refused.
        return apply(*found, value);
      }
      apply(*found, {});
      // Without this stop, a later letter could overwrite the outcome: "-hx" shows the help and
      // never looks at "x".
      if (done()) return;
    }
  }

  /// The next argument as the value of an option whose value may be left out: taken where it is
  /// digits alone, so that an operand after the option stays an operand.
  std::optional<std::string_view> optionalNextValue() {
    // Taking the argument moves next_ past it, so parse does not see it again as an operand. "-j
    // 8" takes the 8, and so an operand made of digits alone needs "--" before it.
    if (next_ < arguments_.size() && allDigits(arguments_[next_])) return arguments_[next_++];
    return std::nullopt;
  }

  /// Takes the value of --jobs: a number from 1 to kMaxJobs, or none for one a processor.
  void applyJobs(std::optional<std::string_view> value) {
    // Noted apart from the number, so that "--jobs=1" without operands is also refused by the
    // check at the end of parse.
    jobsGiven_ = true;
    if (!value) {
      line_.jobs = 0;
      return;
    }
    // Leading zeros are a number all the same; a value past the bound is refused before it
    // could overflow.
    unsigned jobs = 0;
    // Tells both that the text is digits alone and that the number so far is within the bound.
    // With a bound of 1024, "1025" goes through 1, 10 and 102 and fails at 1025; further digits
    // are not read.
    bool fits = allDigits(*value);
    for (char c : *value) {
      if (!fits) break;
      jobs = jobs * 10 + static_cast<unsigned>(c - '0');
      fits = jobs <= kMaxJobs;
    }
    // A typed 0 is refused because 0 in the line already stands for one job a processor.
    if (!fits || jobs == 0) {
      return bad("invalid number of jobs " + quoted(*value) + " (expected 1 to " +
                 std::to_string(kMaxJobs) + ")");
    }
    line_.jobs = jobs;
  }

  /// Takes the value of --settle: seconds, with up to nine digits after a point, at most a day.
  void applySettle(std::string_view value) {
    settleGiven_ = true;
    std::size_t point = value.find('.');
    std::string_view whole = value.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : value.substr(point + 1);
    // Either side of the point may be missing but not both: "5", "5." and ".5" pass, "." does not.
    // A second point lands in the fraction and fails the digit test. Six digits at most before the
    // point keep the sum below far from overflowing.
    bool valid = (!whole.empty() || !fraction.empty()) && (whole.empty() || allDigits(whole)) &&
                 (fraction.empty() || allDigits(fraction)) && fraction.size() <= 9 &&
                 whole.size() <= 6;
    long long seconds = 0, nanoseconds = 0;
    if (valid) {
      for (char c : whole) seconds = seconds * 10 + (c - '0');
      // Runs over nine places whatever the length of the fraction, filling up with zeros: "5"
      // gives 500000000 nanoseconds and "05" gives 50000000. Whole numbers keep the value exact
      // where a floating-point one might round.
      for (std::size_t i = 0; i < 9; ++i) {
        nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
      }
      // The longest time itself is allowed, but not a fraction beyond it.
      valid =
          seconds < kLongestSettleSeconds || (seconds == kLongestSettleSeconds && nanoseconds == 0);
    }
    if (!valid) {
      return bad("invalid settle time " + quoted(value) + " (expected seconds from 0 to " +
                 std::to_string(kLongestSettleSeconds) + ", e.g. 0.5)");
    }
    // "1.5" arrives here as 1 and 500000000 and is stored as 1500000000.
    line_.settleNanoseconds = seconds * 1000000000 + nanoseconds;
  }

  // Gives an option its effect on the line. Options that take a value check it here and call bad
  // themselves, so callers with more to do must look at done afterwards.
  void apply(const OptionEntry& option, std::optional<std::string_view> given) {
    // Handled before the value is unwrapped, because a missing value means one job a processor
    // while an empty one is an error. The case in the switch below is therefore never reached.
    if (option.id == OptionId::kJobs) return applyJobs(given);
    // Options without a value do not look at it; those of kRequired get theirs from parseLong,
    // possibly empty.
    std::string_view value = given.value_or(std::string_view{});
    switch (option.id) {
      case OptionId::kHelp:
        line_.action = CommandAction::kHelp;
        break;
      case OptionId::kVersion:
        line_.action = CommandAction::kVersion;
        break;
      case OptionId::kVerbose:
        line_.verbose = true;
        break;
      case OptionId::kQuiet:
        line_.quiet = true;
        break;
      case OptionId::kNew:
        line_.onlyNew = true;
        break;
      case OptionId::kJobs:
        break;
      case OptionId::kWorkbook:
        line_.workbook = true;
        break;
      case OptionId::kDrive:
        // May run several times, as each --drive adds its mapping to the same object.
        if (!line_.drives.parseOption(value)) {
          bad("invalid drive mapping " + quoted(value) + " (expected LETTER=DIR)");
        }
        break;
      case OptionId::kWatch:
        line_.watch = true;
        break;
      case OptionId::kOnce:
        line_.once = true;
        break;
      case OptionId::kSettle:
        applySettle(value);
        break;
      case OptionId::kOutputDir:
        if (value.empty()) {
          bad("option '--output-dir' requires a directory");
        } else {
          // Given more than once, the last directory counts.
          line_.outputDirectory = std::string(value);
        }
        break;
      case OptionId::kDataDir:
        if (value.empty()) {
          bad("option '--data-dir' requires a directory");
        } else {
          line_.drives.setDataDirectory(std::string(value));
        }
        break;
    }
  }

  const std::vector<std::string_view>& arguments_;
  CommandLine& line_;
  // The index of the first argument not yet taken, whether as an option, an operand or a value.
  std::size_t next_ = 0;
  bool jobsGiven_ = false;    ///< --jobs was given, with a value or without
  bool settleGiven_ = false;  ///< --settle was given
};

}  // namespace

// Parses alike for both programs, then narrows the result for the window. Only a line still set to
// run is narrowed, so help, version and the parser's own refusals stay as they are.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments, Program program) {
  CommandLine line;
  Parser(arguments, line).parse();
  if (program == Program::kWindow && line.action == CommandAction::kRun) {
    // The window holds the dialogue and converts the files named on the command line beside it,
    // one data set at a time, as a file manager's Open asks: the batch's own options are
    // ari2xls's. (Without operands the parser refuses them already.)
    if (line.watch) {
      line.action = CommandAction::kBad;
      line.problem = "unrecognized option '--watch'";
    } else if (line.onlyNew) {
      line.action = CommandAction::kBad;
      line.problem = "unrecognized option '--new'";
    } else if (line.verbose) {
      line.action = CommandAction::kBad;
      // Also the answer to the short form "-v", as the line records only the effect and not the
      // spelling.
      line.problem = "unrecognized option '--verbose'";
    } else if (line.jobs != 1) {
      // Catches both a larger number and the 0 of a --jobs without a number. "--jobs=1" with
      // operands passes, as it asks for what the window does anyway.
      line.action = CommandAction::kBad;
      line.problem = "unrecognized option '--jobs'";
    } else if (line.outputDirectory) {
      // The files named are converted beside themselves, as they are dropped.
      line.action = CommandAction::kBad;
      line.problem = "unrecognized option '--output-dir'";
    } else if (line.quiet) {
      // The window has no summary and no question on a pipe to leave out.
      line.action = CommandAction::kBad;
      line.problem = "option '--quiet' is for ari2xls, not ari2xls-window";
    }
  }
  return line;
}

std::string_view programName(Program program) {
  return program == Program::kWindow ? "ari2xls-window" : "ari2xls";
}

// The view is of a literal, as is that of versionText, so it stays valid for the whole run.
std::string_view helpText(Program program) {
  return program == Program::kWindow ? kWindowHelp : kTerminalHelp;
}

std::string_view versionText(Program program) {
  return program == Program::kWindow ? kWindowVersion : kTerminalVersion;
}

// Two lines, each with its line end, ready to be written as they are: "ari2xls: --once needs
// --watch", then "Try 'ari2xls --help' for more information."
std::string refusalText(Program program, std::string_view problem) {
  std::string name(programName(program));
  return name + ": " + std::string(problem) + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace ari2xls
