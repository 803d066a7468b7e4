// The command line: help, version, bad command lines and the drive mapping.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

using CommandLineTest = E2eTest;

// Closes stderr after each refused command line. It is compared as part of the whole of stderr, so
// wording, quotes and the final newline must match byte for byte.
constexpr const char* kTryHelp = "Try 'ari2xls --help' for more information.\n";

TEST_F(CommandLineTest, HelpShowsBothFormsOfUseWithinEightyColumns) {
  RunResult result = run("", {.args = {"--help"}});

  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.err, "");
  // Only the opening of the help text is pinned here. The rest may be reworded as long as the
  // names sought below still appear and no line grows too long.
  EXPECT_TRUE(result.out.starts_with(
      "Usage: ari2xls [--drive LETTER=DIR]... [--data-dir DIR] [--workbook]\n"
      "       ari2xls [OPTION]... FILE.ari...\n"))
      << result.out;
  for (const char* option :
       {"--drive", "--data-dir", "--new", "--verbose", "--workbook", "ARI2XLS_DRIVE_D"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  std::istringstream lines(result.out);
  // The size counts bytes, and getline has already taken off the newline, so a line of exactly 80
  // bytes still passes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(result.out.find(bannerLines()), std::string::npos) << "the converter ran";

  RunResult shortForm = run("", {.args = {"-h"}});
  EXPECT_EQ(describeEnd(shortForm), "exit 0");
  EXPECT_EQ(shortForm.out, result.out);
}

// The name and the version, the copyright, the licence and the warranty, as command-line tools
// give them.
TEST_F(CommandLineTest, VersionGivesTheVersionTheCopyrightAndTheLicence) {
  for (const char* option : {"--version", "-V"}) {
    RunResult result = run("", {.args = {option}});

    EXPECT_EQ(describeEnd(result), "exit 0") << option;
    // The version macro is joined to its neighbours as adjacent string literals, so the build has
    // to define it as a quoted string.
    EXPECT_EQ(result.out,
              "ari2xls " ARI2XLS_VERSION
              "\n"
              "Copyright (C) 2026 ari2xls developers\n"
              "License MIT (Expat): see the copyright file installed with the program.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n")
        << option;
    EXPECT_EQ(result.err, "") << option;
  }
}

TEST_F(CommandLineTest, HelpEndsWithWhereToReportBugs) {
  RunResult result = run("", {.args = {"--help"}});
  // The two leading newlines demand a blank line before the address, and ends_with allows nothing
  // after it.
  EXPECT_TRUE(result.out.ends_with("\n\nReport bugs to: " ARI2XLS_BUG_ADDRESS "\n")) << result.out;
  EXPECT_NE(std::string(ARI2XLS_BUG_ADDRESS).find('@'), std::string::npos)
      << "the packages' maintainer address, not a name alone";
}

TEST_F(CommandLineTest, HelpAndVersionFailWhenStdoutCannotTakeThem) {
  struct Case {
    const char* redirection;
    std::string message;
  };
  // Two ways for stdout to fail: /dev/full opens normally but refuses each write as a full disk
  // would, while >&- starts the program with no stdout descriptor at all. The expected system
  // wording differs accordingly.
  for (const Case& c : {Case{">/dev/full", "ari2xls: write error: " + diskFullWords() + "\n"},
                        Case{">&-", "ari2xls: write error: " + closedStreamWords() + "\n"}}) {
    for (const char* option : {"--help", "--version"}) {
      // The child is built directly instead of through run(), so that its command can carry the
      // redirection. Stdout is then out of the test's reach, which leaves the exit status and
      // stderr to check.
      ChildProcess child(withRedirection(c.redirection, converterCommand({option})),
                         environment({}), workingDirectory());
      child.closeInput();
      RunResult result = child.finish();

      EXPECT_EQ(describeEnd(result), "exit 1") << option << " " << c.redirection;
      EXPECT_EQ(result.err, c.message) << option << " " << c.redirection;
    }
  }
}

/// A command line that is refused, and what stderr must then say first.
struct BadCommandLine {
  std::vector<std::string> args;
  std::string problem;
};

TEST_F(CommandLineTest, BadCommandLineNamesTheProblemAndExitsTwo) {
  // Some rows hinge on how the argument is split. In "-vx" the v is a known option, so only x is
  // reported. "--drive=1=/tmp" is cut at its first equals sign, leaving "1=/tmp", whose 1 is no
  // letter. "--ver" begins both --version and --verbose, so it cannot be resolved.
  const std::vector<BadCommandLine> cases = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"abc.ari", "--bogus=1"}, "unrecognized option '--bogus'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-vx", "abc.ari"}, "invalid option -- 'x'"},
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"--drive", "dd"}, "invalid drive mapping 'dd' (expected LETTER=DIR)"},
      {{"--drive=1=/tmp"}, "invalid drive mapping '1=/tmp' (expected LETTER=DIR)"},
      {{"--data-dir="}, "option '--data-dir' requires a directory"},
      {{"--new=yes", "abc.ari"}, "option '--new' doesn't allow an argument"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--new"}, "--new needs FILE.ari operands"},
      {{"-v"}, "--verbose needs FILE.ari operands"},
  };
  // A complete data set and a full dialogue on stdin are supplied, so a command line wrongly
  // accepted would really convert and show up in the checks.
  writeDataSet("abc", workedExampleDataSet());
  for (const BadCommandLine& c : cases) {
    RunResult result = run("abc\n0\n", {.args = c.args});

    EXPECT_EQ(describeEnd(result), "exit 2") << c.problem;
    EXPECT_EQ(result.out, "") << c.problem;
    EXPECT_EQ(result.err, "ari2xls: " + c.problem + "\n" + kTryHelp);
  }
  // One check after the loop covers all the cases, because nothing in between removes a table
  // file.
  EXPECT_EQ(readMapFile("abcari.xls"), std::nullopt) << "nothing was converted";
}

TEST_F(CommandLineTest, AbbreviatedLongOptionsAndHelpWhereItStands) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);
  // "--dr" is long enough to be unique, as --data-dir shares only "--d" with --drive. The
  // environment mapping is off, so the abbreviated option has to supply the drive.
  RunResult abbreviated =
      run("abc\n0\n", {.args = {"--dr", "d=" + driveRoot()}, .driveFromEnvironment = false});
  EXPECT_EQ(abbreviated.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(describeEnd(abbreviated), "exit 0");

  // --help takes effect where it stands: what follows it is not looked at.
  RunResult help = run("", {.args = {"--help", "--bogus"}});
  EXPECT_EQ(describeEnd(help), "exit 0");
  EXPECT_EQ(help.err, "");
}

/// The letter of a --drive argument, in either case.
class DriveOptionTest : public E2eTest, public ::testing::WithParamInterface<const char*> {};

// The data set exists only under driveRoot(), so the expected cycle lines can appear only if the
// option's mapping is used. In the second run the console is the evidence, since the table file is
// already there from the first.
TEST_P(DriveOptionTest, MapsDriveDInsteadOfTheEnvironment) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);

  RunResult withoutEnvironment =
      run("abc\n0\n", {.args = {"--drive", std::string(GetParam()) + "=" + driveRoot()},
                       .driveFromEnvironment = false});
  EXPECT_EQ(withoutEnvironment.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(withoutEnvironment.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(withoutEnvironment), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());

  // The option wins over an environment variable that points elsewhere.
  RunResult overEnvironment =
      run("abc\n0\n", {.args = {"--drive", std::string(GetParam()) + "=" + driveRoot()},
                       .driveEnvironment = workingDirectory()});
  EXPECT_EQ(overEnvironment.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(describeEnd(overEnvironment), "exit 0");
}

// Both cases of the letter must map the same drive, the one the dialogue calls d:.
INSTANTIATE_TEST_SUITE_P(Letters, DriveOptionTest, ::testing::Values("d", "D"));

}  // namespace
}  // namespace e2e
