// The converter on a real terminal, driven through a pseudo-terminal as a person would: reading
// the screen, typing Enter, y, 0, Ctrl-D and Ctrl-C. stdout and stderr share the terminal, which
// echoes what is typed and shows every LF as CR LF.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/terminal_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// How long the screen may take to show what is waited for.
constexpr auto kShowLimit = 5s;
/// How long the test watches that something does not happen.
constexpr auto kWatch = 150ms;

/// `text` as the terminal shows it: every LF as CR LF.
std::string onScreen(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

/// The diagnostic of the missing data set zzz.
constexpr const char* kMissingDiagnostic =
    "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\zzz.ari";

/// A drive with the worked example as abc, and sessions on a terminal.
class TerminalTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
  }
  /// Starts the converter on a new pseudo-terminal and waits for the name prompt, before
  /// anything is typed.
  std::unique_ptr<TerminalSession> startAtNamePrompt() const {
    RunOptions options;
    auto session = std::make_unique<TerminalSession>(commandLine(options), environment(options),
                                                     workingDirectory());
    const std::string expected = onScreen(bannerLines() + namePromptLine());
    EXPECT_TRUE(session->waitForScreen(expected, kShowLimit))
        << "no name prompt on the screen: " << ::testing::PrintToString(session->screen());
    EXPECT_EQ(session->screen(), expected) << "only the banner and the prompt before typing";
    return session;
  }
  /// Types a name whose raw channel file is missing and waits for the diagnostic box's button.
  void typeMissingName(TerminalSession& session) const {
    session.type("zzz\r");
    ASSERT_TRUE(session.waitForScreen("[OK]\r\n", kShowLimit))
        << "no diagnostic box: " << ::testing::PrintToString(session.screen());
    const std::string start = onScreen(bannerLines() + namePromptLine()) + "zzz\r\n" +
                              onScreen(firstReadingLine("zzz")) + "Orvane run-time error \r\n" +
                              kMissingDiagnostic + "\r\nImage";
    EXPECT_EQ(session.screen().substr(0, start.size()), start);
  }
  /// The data set written as abc.
  const DataSet set_ = workedExampleDataSet();
};

TEST_F(TerminalTest, OkBoxWaitsForEnterThenYesEndsTheProcessAsFailed) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  auto session = startAtNamePrompt();
  typeMissingName(*session);

  ASSERT_TRUE(session->stillRunningAfter(kWatch)) << "the box must wait for Enter";
  EXPECT_EQ(session->screen().find("Exit Window?"), std::string::npos)
      << "the question came before Enter was typed: "
      << ::testing::PrintToString(session->screen());
  const size_t afterBox = session->screen().size();
  session->type("\r");
  ASSERT_TRUE(session->waitForScreen("[y/N]\r\n", kShowLimit, afterBox))
      << "no question after Enter: " << ::testing::PrintToString(session->screen());
  // The host path the diagnostic's name stood for follows the box.
  const std::string hostPathLine =
      "ari2xls: d:\\data\\map\\zzz.ari is " + mapPath("zzz.ari") + "\n";
  EXPECT_EQ(session->screen().substr(afterBox),
            "\r\n" + onScreen(hostPathLine + endOfRunQuestion(1)));
  session->type("y\r");
  RunResult result = session->finish(5s);

  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(result.out.substr(afterBox),
            "\r\n" + onScreen(hostPathLine + endOfRunQuestion(1)) + "y\r\n")
      << "nothing after the answer";
}

TEST_F(TerminalTest, EndOfInputAtTheOkBoxAnswersItAndClosesTheConsole) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  auto session = startAtNamePrompt();
  typeMissingName(*session);
  ASSERT_TRUE(session->stillRunningAfter(kWatch)) << "the box must wait";
  const size_t afterBox = session->screen().size();

  session->type("\x04");
  RunResult result = session->finish(5s);

  // The question is shown, but with the input ended nobody can answer it: the console closes.
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_NE(result.out.find(onScreen(endOfRunQuestion(1)), afterBox), std::string::npos)
      << ::testing::PrintToString(result.out);
}

TEST_F(TerminalTest, NoKeepsTheProcessUntilCtrlD) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  auto session = startAtNamePrompt();
  session->type("abc\r");
  ASSERT_TRUE(session->waitForScreen(onScreen(continuePromptLine()), kShowLimit))
      << ::testing::PrintToString(session->screen());
  session->type("0\r");
  ASSERT_TRUE(session->waitForScreen("[y/N]\r\n", kShowLimit))
      << ::testing::PrintToString(session->screen());
  session->type("\r");
  ASSERT_TRUE(session->stillRunningAfter(kWatch)) << "No must keep the process";
  const std::string cycle = cycleLines("abc", {1, 22, 2, 3});
  const std::string expected = onScreen(bannerLines() + namePromptLine()) + "abc\r\n" +
                               onScreen(cycle.substr(namePromptLine().size())) + "0\r\n" +
                               onScreen(endOfRunQuestion(0)) + "\r\n";
  EXPECT_EQ(session->screen(), expected);

  session->type("\x04");
  RunResult result = session->finish(5s);

  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.out, expected) << "nothing shown after No";
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
}

TEST_F(TerminalTest, CtrlCAtTheNamePromptEndsTheProcessBySigint) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  auto session = startAtNamePrompt();

  session->type("\x03");
  RunResult result = session->finish(5s);

  EXPECT_EQ(describeEnd(result), "signal " + std::to_string(SIGINT));
  EXPECT_EQ(result.out.find("Exit Window?"), std::string::npos) << "no question";
  EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"abc.ari", "abc.se"}));
}

}  // namespace
}  // namespace e2e
