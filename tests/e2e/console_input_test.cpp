// Console input has a bound: a typed line of more than 64 KiB ends the run with error 22 on unit
// -3, whatever follows it, and endless input ends the run instead of filling the memory.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/address_sanitizer.h"
#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// The longest console line the converter takes, in bytes, its line end not counted.
constexpr size_t kMaxLineBytes = 64 * 1024;

constexpr const char* kTooLongDiagnostic =
    "kovan: severe (22): input record too long, unit -3, file CONIN$";

class ConsoleInputTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
  }
  const DataSet set_ = workedExampleDataSet();
};

TEST_F(ConsoleInputTest, LinesUpToTheBoundAreTakenAndLongerOnesAreErrorTwentyTwo) {
  const std::string longestName = "abc" + std::string(kMaxLineBytes - 3, ' ');
  const std::string cycle = cycleLines("abc", {1, 22, 2, 3});
  const struct {
    std::string name;
    std::string input;
    std::string out;
    std::optional<int> exitStatus;  // 0: a normal end; else the run fails with error 22
  } cases[] = {
      {"longest name line", longestName + "\n0\n", bannerLines() + cycle, 0},
      {"longest name line in CR LF", longestName + "\r\n0\r\n", bannerLines() + cycle, 0},
      {"name line one byte longer", longestName + " \nabc\n0\n", bannerLines() + namePromptLine(),
       1},
      {"answer line one byte longer", "abc\n" + std::string(kMaxLineBytes + 1, '1') + "\n0\n",
       bannerLines() + cycle, 1},
      // The rest of the long line is passed over: the question reads the line after it.
      {"name line twice the bound", std::string(2 * kMaxLineBytes - 100, 'x') + "\nn\n",
       bannerLines() + namePromptLine(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = run(c.input);
    EXPECT_EQ(result.out, c.out);
    if (c.exitStatus == 0) {
      EXPECT_EQ(result.err, endOfRunQuestion(0));
    } else {
      EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = kTooLongDiagnostic}));
    }
    EXPECT_EQ(describeEnd(result), "exit " + std::to_string(*c.exitStatus));
    EXPECT_EQ(readMapFile("abc.ari"), set_.rawChannelFileText());
  }
}

TEST_F(ConsoleInputTest, EndlessInputEndsTheRunUnderAMemoryLimit) {
  if (launchedOnWindows())
    GTEST_SKIP() << "prlimit's resource limits and their signals are POSIX's";
  const auto before = snapshotDrive();
  // Far less than unbounded reading would take, far more than the converter needs.
  RunOptions options{.inputFile = "/dev/zero"};
  // AddressSanitizer's shadow memory leaves no room for an address-space limit.
  if (!kAddressSanitizer) options.limits = {"--as=268435456"};
  RunResult result = run("", options);

  EXPECT_EQ(result.out, bannerLines() + namePromptLine());
  // The question's line is endless too: the console closes instead of waiting for its end.
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = kTooLongDiagnostic}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before);
}

}  // namespace
}  // namespace e2e
