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
