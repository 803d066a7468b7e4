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
  // The window converts one data set at a time, in its dialogue.
  EXPECT_EQ(parseCommandLine({"-j2"}, Program::kWindow).action, CommandAction::kBad);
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
