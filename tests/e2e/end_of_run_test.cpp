// The end-of-run question answered with stdin still open, and signals: when the process ends
// and with which status.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// How long a process that should stay is watched before the test goes on.
constexpr auto kStayWatch = 300ms;
/// How long a process that should end by itself may take.
constexpr auto kEndLimit = 5s;

/// The diagnostic of the missing data set used to end runs with a fatal error.
constexpr const char* kMissingDiagnostic =
    "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\zzz.ari";

/// One answer to the question and whether it ends the process (Yes) or keeps it (No).
struct QuestionAnswer {
  std::string name;   ///< test name suffix
  std::string typed;  ///< the line typed at the question, LF included
  bool yes;           ///< true if the answer is Yes
};

/// Names the case in test output.
void PrintTo(const QuestionAnswer& a, std::ostream* os) { *os << a.name; }

/// The question asked after a normal end and after a fatal error.
class EndOfRunQuestionTest : public E2eTest, public ::testing::WithParamInterface<QuestionAnswer> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    const DataSet set = workedExampleDataSet();
    writeDataSet("abc", set);
  }

  /// Types `dialogue` then the answer, keeps stdin open and checks that Yes ends the process
  /// by itself and No keeps it until stdin ends.
  RunResult answerWithInputOpen(const std::string& dialogue) {
    const QuestionAnswer& answer = GetParam();
    auto child = start();
    child->sendInput(dialogue + answer.typed);
    if (answer.yes) return child->finish(kEndLimit);
    EXPECT_TRUE(child->stillRunningAfter(kStayWatch)) << "No must keep the process";
    child->sendInput("further\nlines are dropped\ny\n");
    EXPECT_TRUE(child->stillRunningAfter(100ms)) << "lines after No are not another answer";
    child->closeInput();
    return child->finish();
  }
};

TEST_P(EndOfRunQuestionTest, AfterNormalEnd) {
  RunResult result = answerWithInputOpen("abc\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
}

TEST_P(EndOfRunQuestionTest, AfterFatalError) {
  RunResult result = answerWithInputOpen("zzz\n");

  EXPECT_EQ(result.out, bannerLines() + namePromptLine() + firstReadingLine("zzz"));
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = kMissingDiagnostic}));
  EXPECT_EQ(describeEnd(result), "exit 1");
}

INSTANTIATE_TEST_SUITE_P(Answers, EndOfRunQuestionTest,
                         ::testing::Values(QuestionAnswer{"LowerY", "y\n", true},
                                           QuestionAnswer{"UpperYes", "YES\n", true},
                                           QuestionAnswer{"MixedYesCrLf", "Yes\r\n", true},
                                           QuestionAnswer{"Empty", "\n", false},
                                           QuestionAnswer{"N", "n\n", false},
                                           QuestionAnswer{"Yeah", "yeah\n", false}),
                         [](const ::testing::TestParamInfo<QuestionAnswer>& info) {
                           return info.param.name;
                         });

using SignalTest = E2eTest;

TEST_F(SignalTest, TerminationAtTheNamePromptKillsTheProcessBySignal) {
  auto child = start();
  ASSERT_TRUE(child->waitForStdout(namePromptLine(), kEndLimit))
      << "no name prompt: " << ::testing::PrintToString(child->outSoFar());
  child->sendSignal(SIGTERM);
  RunResult result = child->finish();

  EXPECT_EQ(describeEnd(result), "signal " + std::to_string(SIGTERM));
  EXPECT_EQ(result.out, bannerLines() + namePromptLine());
  EXPECT_EQ(result.err, "") << "no question while the run is still going";
}

TEST_F(SignalTest, TerminationAfterNoEndsWithTheRunsStatus) {
  if (launchedOnWindows())
    GTEST_SKIP() << "Wine ends a Windows program on SIGTERM itself (it dies of the "
                    "signal), and no console close event the program could answer with the run's "
                    "status reaches it any other way: GenerateConsoleCtrlEvent refuses "
                    "CTRL_CLOSE_EVENT, and a console whose host ends sends none";
  auto child = start();
  child->sendInput("zzz\n\n");
  ASSERT_TRUE(child->stillRunningAfter(kStayWatch)) << "No must keep the process";
  child->sendSignal(SIGTERM);
  RunResult result = child->finish();

  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = kMissingDiagnostic}));
  EXPECT_EQ(describeEnd(result), "exit 1");
}

}  // namespace
}  // namespace e2e
