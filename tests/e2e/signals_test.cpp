// SIGHUP, SIGINT and SIGTERM close the console: while the run is going the process dies of the
// signal (a shell sees 128 + N) with the files it wrote complete; once the run has ended it
// exits with the run's status instead.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// How long the test waits for the converter to reach the point where the signal is sent.
constexpr auto kReachLimit = 5s;
/// How long a process answered No is watched before the signal.
constexpr auto kStayWatch = 100ms;

/// Where the converter is when the signal arrives.
enum class SignalPoint {
  kNamePrompt,               ///< waiting for the first base name
  kContinuePrompt,           ///< waiting for 1/0 after abc's table file was written
  kQuestionAfterNormalEnd,   ///< at the question after answer 0
  kQuestionAfterFatalError,  ///< at the question after a missing data set
  kAfterNoAfterNormalEnd,    ///< left open by No after answer 0
  kAfterNoAfterFatalError,   ///< left open by No after a missing data set
};

/// A point, what is typed to get there, and how the process must end there.
struct PointCase {
  SignalPoint point;      ///< where the signal arrives
  std::string name;       ///< test name part
  std::string typed;      ///< the input sent before the signal
  bool runEnded;          ///< the run has ended: the question is on stderr
  int runStatus;          ///< the run's status once ended
  bool tableFileWritten;  ///< abcari.xls must then be complete
};

/// Every point.
const PointCase kPoints[] = {
    {SignalPoint::kNamePrompt, "AtNamePrompt", "", false, 0, false},
    {SignalPoint::kContinuePrompt, "AtContinuePrompt", "abc\n", false, 0, true},
    {SignalPoint::kQuestionAfterNormalEnd, "AtQuestionAfterNormalEnd", "abc\n0\n", true, 0, true},
    {SignalPoint::kQuestionAfterFatalError, "AtQuestionAfterFatalError", "zzz\n", true, 1, false},
    {SignalPoint::kAfterNoAfterNormalEnd, "AfterNoAfterNormalEnd", "abc\n0\n\n", true, 0, true},
    {SignalPoint::kAfterNoAfterFatalError, "AfterNoAfterFatalError", "zzz\n\n", true, 1, false},
};

/// Names the case in test output.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

/// A signal at one point of the run.
class CloseSignalTest : public E2eTest,
                        public ::testing::WithParamInterface<std::tuple<PointCase, int>> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
  }
  /// The data set written as abc.
  const DataSet set_ = workedExampleDataSet();
};

TEST_P(CloseSignalTest, EndsBySignalWhileRunningAndWithTheRunsStatusAfterwards) {
  const auto& [c, signalNumber] = GetParam();
  if (launchedOnWindows() && signalNumber != SIGINT && c.runEnded) {
    GTEST_SKIP() << "Wine ends a Windows program on SIGHUP and SIGTERM itself (it dies of the "
                    "signal), and no console close event the program could answer with the run's "
                    "status reaches it any other way: GenerateConsoleCtrlEvent refuses "
                    "CTRL_CLOSE_EVENT, and a console whose host ends sends none";
  }
  auto child = start();
  child->sendInput(c.typed);
  if (c.runEnded) {
    ASSERT_TRUE(child->waitForStderr("[y/N]\n", kReachLimit))
        << "no question: " << ::testing::PrintToString(child->errSoFar());
  } else {
    const std::string prompt = c.point == SignalPoint::kNamePrompt
                                   ? bannerLines() + namePromptLine()
                                   : continuePromptLine();
    ASSERT_TRUE(child->waitForStdout(prompt, kReachLimit))
        << "prompt not reached: " << ::testing::PrintToString(child->outSoFar());
  }
  if (c.point == SignalPoint::kAfterNoAfterNormalEnd ||
      c.point == SignalPoint::kAfterNoAfterFatalError) {
    ASSERT_TRUE(child->stillRunningAfter(kStayWatch)) << "No must keep the process";
  }
  child->sendSignal(signalNumber);
  RunResult result = child->finish();

  if (c.runEnded) {
    EXPECT_EQ(describeEnd(result), "exit " + std::to_string(c.runStatus));
    if (c.runStatus == 0) {
      EXPECT_EQ(result.err, endOfRunQuestion(0));
    } else {
      EXPECT_TRUE(showsFatalError(
          result.err,
          {.diagnostic =
               "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\zzz.ari"}));
    }
  } else {
    // Wine turns SIGINT into the console's Ctrl-C event, which ends a Windows program with
    // STATUS_CONTROL_C_EXIT (0xC000013A): a POSIX parent sees its low byte.
    if (launchedOnWindows() && signalNumber == SIGINT) {
      EXPECT_EQ(describeEnd(result), "exit " + std::to_string(0xC000013A & 0xff));
    } else {
      EXPECT_EQ(describeEnd(result), "signal " + std::to_string(signalNumber))
          << "the shell must see " << 128 + signalNumber;
    }
    EXPECT_EQ(result.err, "") << "no question while the run is still going";
    const std::string cycle = cycleLines("abc", {1, 22, 2, 3});
    EXPECT_EQ(result.out,
              bannerLines() + (c.point == SignalPoint::kNamePrompt ? namePromptLine() : cycle));
  }
  if (c.tableFileWritten) {
    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
  } else {
    EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"abc.ari", "abc.se"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Points, CloseSignalTest,
                         ::testing::Combine(::testing::ValuesIn(kPoints),
                                            ::testing::Values(SIGHUP, SIGINT, SIGTERM)),
                         [](const ::testing::TestParamInfo<std::tuple<PointCase, int>>& info) {
                           return std::get<0>(info.param).name +
                                  sigabbrev_np(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace e2e
