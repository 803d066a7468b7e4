#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ari2xls {
namespace {

CommandLine parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

TEST(CommandLineTest, OptionsAndOperandsInAnyOrder) {
  CommandLine line = parse({"a.ari", "--new", "-v", "--drive", "e=/srv/e", "b.ari",
                            "--drive=D=/srv/d", "--data-dir=/srv/lab", "--", "-c.ari", "--new"});
  EXPECT_EQ(line.action, CommandAction::kRun) << line.problem;
  EXPECT_TRUE(line.onlyNew);
  EXPECT_TRUE(line.verbose);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"a.ari", "b.ari", "-c.ari", "--new"}));
  EXPECT_EQ(line.drives.directoryOf('E'), "/srv/e");
  EXPECT_EQ(line.drives.directoryOf('d'), "/srv/d");
  EXPECT_EQ(line.drives.dataDirectory(), "/srv/lab");
  // A lone dash is an operand, as the conventions have it.
  EXPECT_EQ(parse({"-"}).operands, std::vector<std::string>{"-"});
}

TEST(CommandLineTest, NoArgumentsIsTheDialogue) {
  CommandLine line = parse({});
  EXPECT_EQ(line.action, CommandAction::kRun);
  EXPECT_TRUE(line.operands.empty());
  EXPECT_FALSE(line.drives.dataDirectory());
}

TEST(CommandLineTest, HelpAndVersionInTheirShortFormsAndBundled) {
  EXPECT_EQ(parse({"-h"}).action, CommandAction::kHelp);
  EXPECT_EQ(parse({"--he"}).action, CommandAction::kHelp);
  EXPECT_EQ(parse({"-V"}).action, CommandAction::kVersion);
  EXPECT_EQ(parse({"--vers"}).action, CommandAction::kVersion);
  EXPECT_EQ(parse({"-vV", "a.ari"}).action, CommandAction::kVersion);
  // The first of them counts, and what follows is not looked at.
  EXPECT_EQ(parse({"-Vh"}).action, CommandAction::kVersion);
  EXPECT_EQ(parse({"--bogus", "--help"}).action, CommandAction::kBad);
}

// -j takes its number attached, after = or as the next argument of digits alone; without one it
// means a worker for each processor (0), and an operand after it stays an operand.
TEST(CommandLineTest, JobsInEveryFormAndTheirRefusals) {
  struct JobsCase {
    std::vector<std::string_view> arguments;
    unsigned jobs;                      ///< for a good line
    std::vector<std::string> operands;  ///< for a good line
    std::string problem;                ///< empty for a good line
  };
  const std::string bound = " (expected 1 to 1024)";
  const JobsCase cases[] = {
      {{"a.ari"}, 1, {"a.ari"}, ""},
      {{"-j", "4", "a.ari"}, 4, {"a.ari"}, ""},
      {{"-j4", "a.ari"}, 4, {"a.ari"}, ""},
      {{"-vj4", "a.ari"}, 4, {"a.ari"}, ""},
      {{"--jobs", "12", "a.ari"}, 12, {"a.ari"}, ""},
      {{"--jobs=1024", "a.ari"}, 1024, {"a.ari"}, ""},
      {{"--jo=007", "a.ari"}, 7, {"a.ari"}, ""},
      {{"-j", "a.ari"}, 0, {"a.ari"}, ""},
      {{"a.ari", "--jobs"}, 0, {"a.ari"}, ""},
      {{"-j", "4.ari"}, 0, {"4.ari"}, ""},
      {{"-j", "--", "5"}, 0, {"5"}, ""},
      {{"-j0", "a.ari"}, 0, {}, "invalid number of jobs '0'" + bound},
      {{"--jobs=1025", "a.ari"}, 0, {}, "invalid number of jobs '1025'" + bound},
      {{"-j", "99999999999999999999", "a.ari"},
       0,
       {},
       "invalid number of jobs '99999999999999999999'" + bound},
      {{"--jobs=-2", "a.ari"}, 0, {}, "invalid number of jobs '-2'" + bound},
      {{"--jobs=", "a.ari"}, 0, {}, "invalid number of jobs ''" + bound},
      {{"-jx", "a.ari"}, 0, {}, "invalid number of jobs 'x'" + bound},
      {{"-j", "-1", "a.ari"}, 0, {}, "invalid option -- '1'"},
      {{"-j4"}, 0, {}, "--jobs needs FILE.ari operands"},
  };
  for (const JobsCase& c : cases) {
    CommandLine line = parse(c.arguments);
    std::string shown;
    for (std::string_view argument : c.arguments) shown += " " + std::string(argument);
    SCOPED_TRACE(shown);
    if (c.problem.empty()) {
      EXPECT_EQ(line.action, CommandAction::kRun) << line.problem;
      EXPECT_EQ(line.jobs, c.jobs);
      EXPECT_EQ(line.operands, c.operands);
    } else {
      EXPECT_EQ(line.action, CommandAction::kBad);
      EXPECT_EQ(line.problem, c.problem);
    }
  }
  // The window converts one data set at a time, in its dialogue, and the files named on its
  // command line as they are: the batch's own options stay ari2xls's.
  EXPECT_EQ(parseCommandLine({"-j2"}, Program::kWindow).action, CommandAction::kBad);
  CommandLine named = parseCommandLine({"a.ari", "run8"}, Program::kWindow);
  EXPECT_EQ(named.action, CommandAction::kRun) << named.problem;
  EXPECT_EQ(named.operands, (std::vector<std::string>{"a.ari", "run8"}));
  struct WindowCase {
    std::vector<std::string_view> arguments;
    std::string problem;
  };
  for (const WindowCase& c : std::vector<WindowCase>{
           {{"-j2", "a.ari"}, "unrecognized option '--jobs'"},
           {{"--new", "a.ari"}, "unrecognized option '--new'"},
           {{"a.ari", "--verbose"}, "unrecognized option '--verbose'"},
       }) {
    CommandLine line = parseCommandLine(c.arguments, Program::kWindow);
    EXPECT_EQ(line.action, CommandAction::kBad) << c.arguments[0];
    EXPECT_EQ(line.problem, c.problem);
  }
}

// --watch takes folders or none, and --settle its seconds with a fraction down to nanoseconds;
// --once and --settle belong to the watch alone, and the window has no watch.
TEST(CommandLineTest, WatchSettleAndOnce) {
  struct WatchCase {
    std::vector<std::string_view> arguments;
    long long settle;                   ///< for a good line, in nanoseconds
    std::vector<std::string> operands;  ///< for a good line
    std::string problem;                ///< empty for a good line
  };
  const std::string range = " (expected seconds from 0 to 86400, e.g. 0.5)";
  const WatchCase cases[] = {
      {{"--watch"}, 1000000000, {}, ""},
      {{"--watch", "-v", "-j2", "run7", "run8"}, 1000000000, {"run7", "run8"}, ""},
      {{"--watch", "--settle", "0.2"}, 200000000, {}, ""},
      {{"--settle=.05", "--watch", "--once"}, 50000000, {}, ""},
      {{"--watch", "--settle=3."}, 3000000000, {}, ""},
      {{"--watch", "--settle=0"}, 0, {}, ""},
      {{"--watch", "--settle=86400"}, 86400000000000, {}, ""},
      {{"--watch", "--settle=0.000000001"}, 1, {}, ""},
      {{"--watch", "--settle=86400.5"}, 0, {}, "invalid settle time '86400.5'" + range},
      {{"--watch", "--settle=0.0000000001"}, 0, {}, "invalid settle time '0.0000000001'" + range},
      {{"--watch", "--settle=-1"}, 0, {}, "invalid settle time '-1'" + range},
      {{"--watch", "--settle=."}, 0, {}, "invalid settle time '.'" + range},
      {{"--watch", "--settle=1e3"}, 0, {}, "invalid settle time '1e3'" + range},
      {{"--watch", "--settle=9999999999"}, 0, {}, "invalid settle time '9999999999'" + range},
      {{"--watch", "--settle"}, 0, {}, "option '--settle' requires an argument"},
      {{"--once", "a.ari"}, 0, {}, "--once needs --watch"},
      {{"--settle=1", "a.ari"}, 0, {}, "--settle needs --watch"},
  };
  for (const WatchCase& c : cases) {
    CommandLine line = parse(c.arguments);
    std::string shown;
    for (std::string_view argument : c.arguments) shown += " " + std::string(argument);
    SCOPED_TRACE(shown);
    if (c.problem.empty()) {
      EXPECT_EQ(line.action, CommandAction::kRun) << line.problem;
      EXPECT_TRUE(line.watch);
      EXPECT_EQ(line.settleNanoseconds, c.settle);
      EXPECT_EQ(line.operands, c.operands);
    } else {
      EXPECT_EQ(line.action, CommandAction::kBad);
      EXPECT_EQ(line.problem, c.problem);
    }
  }
  EXPECT_EQ(parseCommandLine({"--watch"}, Program::kWindow).action, CommandAction::kBad);
}

// Quiet is for both forms of use of the terminal executable; the window has nothing to leave out.
TEST(CommandLineTest, QuietInBothFormsOfUseButNotInTheWindow) {
  for (const std::vector<std::string_view>& arguments :
       {std::vector<std::string_view>{"-q"}, {"--quiet", "a.ari"}, {"-vq", "a.ari"}, {"--qu"}}) {
    CommandLine line = parse(arguments);
    EXPECT_EQ(line.action, CommandAction::kRun) << line.problem;
    EXPECT_TRUE(line.quiet) << arguments[0];
  }
  EXPECT_FALSE(parse({"a.ari"}).quiet);
  CommandLine window = parseCommandLine({"-q"}, Program::kWindow);
  EXPECT_EQ(window.action, CommandAction::kBad);
  EXPECT_EQ(window.problem, "option '--quiet' is for ari2xls, not ari2xls-window");
}

TEST(CommandLineTest, HelpFitsEightyColumns) {
  std::string_view text = helpText();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string_view::npos) << "the text ends in a line end";
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace ari2xls
