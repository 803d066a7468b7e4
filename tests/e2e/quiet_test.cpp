// -q, --quiet for scripts and cron: a batch tells its failures and nothing else, and a dialogue
// driven through a pipe ends after a good run without the end-of-run question.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/terminal_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// How long a process that should end by itself may take.
constexpr auto kEndLimit = 5s;

class QuietTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", workedExampleDataSet());
    writeDataSet("def", nullValuesDataSet());
  }
  /// The operand of the data set `name` in d:\data\map\.
  std::string operand(const std::string& name) const { return mapPath(name); }
};

TEST_F(QuietTest, ABatchTellsItsFailuresAndNoSummary) {
  struct Case {
    const char* what;
    std::vector<std::string> operands;
    std::string err;
    const char* end;
  };
  const Case cases[] = {
      {"every data set converted", {"abc.ari", "def.ari"}, "", "exit 0"},
      {"a failure and a name of no data set",
       {"abc.ari", "gone.ari", "notes.txt", "def.ari"},
       "ari2xls: " + operand("gone.ari") + ": " + std::strerror(ENOENT) +
           " (error 29)\n"
           "ari2xls: " +
           operand("notes.txt") + ": skipped: not a .ari file\n",
       "exit 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* option : {"-q", "--quiet"}) {
      std::vector<std::string> args = {option, "-v"};
      for (const std::string& name : c.operands) args.push_back(operand(name));
      RunResult result = run("", {.args = args});

      EXPECT_EQ(result.err, c.err) << option;
      EXPECT_EQ(result.out, mapPath("abcari.xls") + "\n" + mapPath("defari.xls") + "\n")
          << "-v still names the tables";
      EXPECT_EQ(describeEnd(result), c.end) << option;
    }
  }
}

TEST_F(QuietTest, ABatchOnATerminalShowsNoProgress) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  TerminalSession session(
      converterCommand({"--quiet", operand("abc.ari"), operand("def.ari"), operand("gone.ari")}),
      environment({}), workingDirectory());
  RunResult result = session.finish();

  EXPECT_EQ(result.out,
            "ari2xls: " + operand("gone.ari") + ": " + std::strerror(ENOENT) + " (error 29)\r\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
}

// The question after a good run is left out where the input is a pipe, even one still open: the
// process ends at once with status 0. After a failure, and at a terminal, it is asked as ever.
TEST_F(QuietTest, TheDialogueOnAPipeEndsAGoodRunWithoutTheQuestion) {
  const std::string good = bannerLines() + cycleLines("abc", {1, 22, 2, 3});
  RunResult closed = run("abc\n0\n", {.args = {"-q"}});
  EXPECT_EQ(closed.out, good);
  EXPECT_EQ(closed.err, "");
  EXPECT_EQ(describeEnd(closed), "exit 0");

  auto child = start({.args = {"--quiet"}});
  child->sendInput("abc\n0\n");
  RunResult open = child->finish(kEndLimit);
  EXPECT_EQ(open.out, good);
  EXPECT_EQ(open.err, "");
  EXPECT_EQ(describeEnd(open), "exit 0");

  // A fatal error is told and asked about as without -q.
  RunResult plainFailure = run("zzz\n");
  RunResult quietFailure = run("zzz\n", {.args = {"-q"}});
  EXPECT_NE(quietFailure.err.find(endOfRunQuestion(1)), std::string::npos) << quietFailure.err;
  EXPECT_EQ(quietFailure.err, plainFailure.err);
  EXPECT_EQ(describeEnd(quietFailure), "exit 1");
}

TEST_F(QuietTest, AtATerminalTheQuestionIsStillAsked) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  RunOptions options{.args = {"-q"}};
  TerminalSession session(commandLine(options), environment(options), workingDirectory());
  session.type("abc\r0\r");
  ASSERT_TRUE(session.waitForScreen("[y/N]", kEndLimit))
      << ::testing::PrintToString(session.screen());
  session.type("y\r");
  EXPECT_EQ(describeEnd(session.finish()), "exit 0");
}

}  // namespace
}  // namespace e2e
