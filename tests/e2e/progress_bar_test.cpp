// The batch's progress bar on a terminal that does not take its output: a terminal whose output is
// stopped never keeps a signal from ending the batch, and a batch in the background draws no bar,
// so that the terminal never stops it for the bar's sake.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/background_job.h"
#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/terminal_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// How long the test waits for the converter to reach the point where it acts.
constexpr auto kReachLimit = 5s;

/// Whether a thread of `pid` is inside a write(2) to `fd`, as /proc tells of a thread that waits.
bool threadWritingTo(pid_t pid, int fd) {
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "syscall");
    long number = -1;
    std::string firstArgument;
    if (in >> number >> firstArgument && number == SYS_write &&
        std::stol(firstArgument, nullptr, 16) == fd) {
      return true;
    }
  }
  return false;
}

class ProgressBarTest : public E2eTest {
 protected:
  /// Writes `count` data sets into a folder of their own; the converter's command line for them.
  std::vector<std::string> batchOf(int count) const {
    std::vector<std::string> argv = converterCommand();
    for (int i = 0; i < count; ++i) {
      std::string base = "s" + std::to_string(10000 + i);
      writeDriveFile("run/" + base + ".ari", workedExampleDataSet().rawChannelFileText());
      writeDriveFile("run/" + base + ".se", workedExampleDataSet().companionFileText());
      argv.push_back(driveRoot() + "/run/" + base + ".ari");
    }
    return argv;
  }
  /// The bytes of the table file of the folder's data set `base`, or nothing.
  std::optional<std::string> tableOf(const std::string& base) const {
    std::ifstream in(driveRoot() + "/run/" + base + "ari.xls", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ProgressBarTest, SigtermEndsTheBatchWhileTheTerminalsOutputIsStopped) {
  if (launchedOnWindows())
    GTEST_SKIP() << "terminal job control (stty tostop, SIGTTOU, SIGSTOP) is POSIX's";
  TerminalSession session(batchOf(2000), environment({}), workingDirectory());
  // Ctrl-S before the first line: the program's thread is held in the write of a bar line.
  session.type("\x13");
  bool writing = false;
  for (auto deadline = std::chrono::steady_clock::now() + kReachLimit;
       !writing && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms)) {
    writing = threadWritingTo(session.pid(), 2);
  }
  ASSERT_TRUE(writing) << "the converter never waited in a write to the terminal";
  ASSERT_EQ(kill(session.pid(), SIGTERM), 0);

  RunResult result = session.finish();

  EXPECT_EQ(describeEnd(result), "signal 15");
  EXPECT_EQ(result.out.find("converted"), std::string::npos) << "no summary after a signal";
}

TEST_F(ProgressBarTest, BatchInTheBackgroundDrawsNoBarAndIsNotStoppedForIt) {
  if (launchedOnWindows())
    GTEST_SKIP() << "terminal job control (stty tostop, SIGTTOU, SIGSTOP) is POSIX's";
  const std::vector<std::string> argv = batchOf(3);
  const std::string summary =
      "ari2xls: 3 data sets converted, 0 failed, 0 up to date, 0 skipped\r\n";
  for (bool tostop : {true, false}) {
    SCOPED_TRACE(tostop ? "stty tostop" : "stty -tostop");
    for (const char* base : {"s10000", "s10001", "s10002"}) {
      std::filesystem::remove(driveRoot() + "/run/" + base + "ari.xls");
    }
    BackgroundJob job(argv, environment({}), workingDirectory(), tostop);

    if (tostop) {
      // Only the summary line stops the job, once every table is written; that stop is the
      // terminal's business, and `fg` lets the line out.
      ASSERT_EQ(job.waitForStop(), SIGTTOU);
      EXPECT_EQ(job.screen(), "");
      for (const char* base : {"s10000", "s10001", "s10002"}) {
        EXPECT_TRUE(tableOf(base) == workedExampleDataSet().expectedTableFile())
            << base << " is not written when the job first stops";
      }
      job.bringToForeground();
    }
    RunResult result = job.finish();

    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(result.out, summary) << ::testing::PrintToString(result.out);
  }
}

}  // namespace
}  // namespace e2e
