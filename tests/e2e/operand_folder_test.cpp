// The folder that stands for d:\data\map\ is the folder of that name when a data set starts:
// a folder renamed away, or removed, and another one put in its place between two data sets
// is never used again, in a batch or in the dialogue, and the host path that follows a
// diagnostic names the folder the lookup used.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kReachLimit = 5000ms;

/// Whether the process `pid` has the file `path` open.
bool holdsOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == path) return true;
  }
  return false;
}

/// A folder run7 on the drive whose data sets a test swaps for others while the converter runs.
class OperandFolderTest : public E2eTest {
 protected:
  void TearDown() override {
    if (companionWriter_ >= 0) close(companionWriter_);
    E2eTest::TearDown();
  }

  std::string folder() const { return driveRoot() + "/run7"; }
  std::string oldFolder() const { return driveRoot() + "/run7.old"; }
  /// Writes the data set `base` into the folder run7 as it is now.
  void writeFolderDataSet(const std::string& base, const DataSet& set) const {
    writeDriveFile("run7/" + base + ".ari", set.rawChannelFileText());
    writeDriveFile("run7/" + base + ".se", set.companionFileText());
  }
  /// The bytes of the file `path`, or nothing.
  static std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// Makes the companion file of `base` in run7 a FIFO that the test writes when it is ready:
  /// the converter waits in the middle of that data set until then.
  void makeCompanionWait(const std::string& base) {
    std::string path = folder() + "/" + base + ".se";
    ::unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    companionWriter_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(companionWriter_, 0);
  }
  /// Gives the waiting companion file the worked example's line.
  void releaseCompanion() const {
    const std::string text = workedExampleDataSet().companionFileText();
    ASSERT_EQ(write(companionWriter_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  int companionWriter_ = -1;
};

/// How the folder is taken away from under the converter.
enum class Swap { kRenamedAway, kRemoved };

class BatchFolderSwapTest : public OperandFolderTest, public ::testing::WithParamInterface<Swap> {};

TEST_P(BatchFolderSwapTest, DataSetsAfterTheSwapUseTheNewFolder) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  const DataSet before = workedExampleDataSet(), after = highValuesDataSet();
  for (const char* base : {"s1", "s2", "s3", "s4"}) writeFolderDataSet(base, before);
  makeCompanionWait("s2");

  std::vector<std::string> argv = converterCommand({"--verbose"});
  for (const char* base : {"s1", "s2", "s3", "s4"}) {
    argv.push_back(folder() + "/" + base + ".ari");
  }
  ChildProcess child(argv, environment({}), workingDirectory());
  child.closeInput();
  // s2 has started: it waits for its companion file.
  const std::string waiting = folder() + "/s2.se";
  for (int wait = 0; wait < 1000 && !holdsOpen(child.pid(), waiting); ++wait) {
    ASSERT_TRUE(child.stillRunningAfter(5ms)) << child.errSoFar();
  }
  ASSERT_TRUE(holdsOpen(child.pid(), waiting));
  if (GetParam() == Swap::kRenamedAway) {
    ASSERT_EQ(std::rename(folder().c_str(), oldFolder().c_str()), 0);
  } else {
    std::filesystem::remove_all(folder());
  }
  writeFolderDataSet("s3", after);
  writeFolderDataSet("s4", after);
  releaseCompanion();
  RunResult result = child.finish();

  const std::string s3s4 = folder() + "/s3ari.xls\n" + folder() + "/s4ari.xls\n";
  if (GetParam() == Swap::kRenamedAway) {
    // s2 started in the folder that is run7.old now, and its table line says where it went.
    EXPECT_EQ(result.out, folder() + "/s1ari.xls\n" +
                              std::filesystem::canonical(oldFolder()).string() + "/s2ari.xls\n" +
                              s3s4);
    EXPECT_EQ(result.err, "ari2xls: 4 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(readFile(oldFolder() + "/s1ari.xls"), before.expectedTableFile());
    EXPECT_EQ(readFile(oldFolder() + "/s2ari.xls"), before.expectedTableFile());
    EXPECT_EQ(readFile(oldFolder() + "/s3ari.xls"), std::nullopt);
    EXPECT_EQ(readFile(oldFolder() + "/s4ari.xls"), std::nullopt);
  } else {
    // s2's second reading finds its folder gone; the data sets after it are there.
    EXPECT_EQ(result.out, folder() + "/s1ari.xls\n" + s3s4);
    EXPECT_EQ(result.err,
              "ari2xls: " + folder() +
                  "/s2.ari: No such file or directory (error 29)\n"
                  "ari2xls: 3 data sets converted, 1 failed, 0 up to date, 0 skipped\n");
    EXPECT_EQ(describeEnd(result), "exit 1");
  }
  EXPECT_EQ(readFile(folder() + "/s3ari.xls"), after.expectedTableFile());
  EXPECT_EQ(readFile(folder() + "/s4ari.xls"), after.expectedTableFile());
}

INSTANTIATE_TEST_SUITE_P(Swaps, BatchFolderSwapTest,
                         ::testing::Values(Swap::kRenamedAway, Swap::kRemoved),
                         [](const ::testing::TestParamInfo<Swap>& info) {
                           return info.param == Swap::kRenamedAway ? "RenamedAway" : "Removed";
                         });

TEST_F(OperandFolderTest, DialogueDataDirectorySwappedBetweenDataSets) {
  const DataSet before = workedExampleDataSet(), after = highValuesDataSet();
  writeFolderDataSet("abc", before);
  writeFolderDataSet("xyz", before);

  auto child = start({.args = {"--data-dir", folder()}});
  child->sendInput("abc\n1\n");
  ASSERT_TRUE(child->waitForStdout(bannerLines() + cycleLines("abc", {1, 22, 2, 3}), kReachLimit))
      << child->outSoFar();
  ASSERT_EQ(std::rename(folder().c_str(), oldFolder().c_str()), 0);
  writeFolderDataSet("abc", after);
  // abc comes from the new folder; xyz is only in the old one, which is no longer run7.
  child->sendInput("abc\n1\nxyz\n");
  child->closeInput();
  RunResult result = child->finish();

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}) +
                            cycleLines("abc", {-7, 0, 32767, -32768}) + namePromptLine() +
                            firstReadingLine("xyz"));
  EXPECT_TRUE(showsFatalError(
      result.err,
      {.diagnostic = "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\xyz.ari",
       .hostPath = folder() + "/xyz.ari"}))
      << result.err;
  EXPECT_EQ(readFile(folder() + "/abcari.xls"), after.expectedTableFile());
  EXPECT_EQ(readFile(oldFolder() + "/abcari.xls"), before.expectedTableFile());
  EXPECT_EQ(readFile(oldFolder() + "/xyzari.xls"), std::nullopt);
}

TEST_F(OperandFolderTest, HostPathNamesTheFolderTheDataSetUsedWhenItMovedMidway) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  writeFolderDataSet("abc", workedExampleDataSet());
  makeCompanionWait("abc");

  auto child = start({.args = {"--data-dir", folder()}});
  child->sendInput("abc\n");
  child->closeInput();
  ASSERT_TRUE(child->waitForStdout(companionReadingLine("abc"), kReachLimit)) << child->outSoFar();
  // While abc waits for its companion file, its folder moves away and loses abc.ari; a new run7
  // holds an abc.ari of its own, which this data set does not read.
  ASSERT_EQ(std::rename(folder().c_str(), oldFolder().c_str()), 0);
  ASSERT_EQ(unlink((oldFolder() + "/abc.ari").c_str()), 0);
  writeFolderDataSet("abc", workedExampleDataSet());
  releaseCompanion();
  RunResult result = child->finish();

  EXPECT_EQ(result.out, bannerLines() + namePromptLine() + firstReadingLine("abc") +
                            companionReadingLine("abc") + secondReadingLine("abc"));
  EXPECT_TRUE(showsFatalError(
      result.err,
      {.diagnostic = "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\abc.ari",
       .hostPath = std::filesystem::canonical(oldFolder()).string() + "/abc.ari"}))
      << result.err;
  EXPECT_EQ(readFile(folder() + "/abcari.xls"), std::nullopt);
}

}  // namespace
}  // namespace e2e
