// The host layer's command line: help, version, a bad option and the drive mapping.

#include <gtest/gtest.h>

#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

using CommandLineTest = E2eTest;

TEST_F(CommandLineTest, HelpDescribesTheProgramOnStdout) {
  RunResult result = run("", {.args = {"--help"}});

  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_NE(result.out.find("--drive"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("ARI2XLS_DRIVE_D"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(bannerLines()), std::string::npos) << "the converter ran";
  EXPECT_EQ(result.err, "");
}

TEST_F(CommandLineTest, VersionPrintsAVersionNumber) {
  RunResult result = run("", {.args = {"--version"}});

  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_NE(result.out.find_first_of("0123456789"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(bannerLines()), std::string::npos) << "the converter ran";
  EXPECT_EQ(result.err, "");
}

TEST_F(CommandLineTest, UnknownOptionPrintsUsageOnStderrAndExitsTwo) {
  RunResult result = run("abc\n0\n", {.args = {"--bogus"}});

  EXPECT_EQ(describeEnd(result), "exit 2");
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--drive"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Exit Window?"), std::string::npos) << "the converter ran";
}

/// The letter of a --drive argument, in either case.
class DriveOptionTest : public E2eTest, public ::testing::WithParamInterface<const char*> {};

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

INSTANTIATE_TEST_SUITE_P(Letters, DriveOptionTest, ::testing::Values("d", "D"));

}  // namespace
}  // namespace e2e
