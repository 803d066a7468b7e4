// Sharing the data set's files with other processes: a file that another process holds locked
// refuses the open with the system's description of the conflict (a batch first waits a short
// while for it), and two converters working on one data set at the same time never leave a
// mixed or short table file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// The descriptions a lock conflict may carry: the lock call reports it as EAGAIN or EACCES.
/// On Windows it is a sharing violation, in the system's words (Wine's, and Windows' own).
std::vector<std::string> lockConflictMessages() {
  if (launchedOnWindows()) {
    return {"Sharing violation",
            "The process cannot access the file because it is being used by another process."};
  }
  return {std::strerror(EAGAIN), std::strerror(EACCES)};
}

/// A data file of d:\data\map\ that another process holds with an OFD write lock (the table
/// file's case is in file_refusal_test.cpp).
struct LockedFile {
  std::string name;               ///< test name suffix
  std::string file;               ///< its host name in the data directory
  int unit;                       ///< the unit the converter opens it on
  std::string (*stdoutBefore)();  ///< what stdout holds when the open is refused
};

/// Names the case in test output.
void PrintTo(const LockedFile& c, std::ostream* os) { *os << c.name; }

/// A drive with the worked example as abc.
class SharingTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
  }
  /// The data set written.
  const DataSet set_ = workedExampleDataSet();
};

/// A data file locked by the test process.
class LockedDataFileTest : public SharingTest, public ::testing::WithParamInterface<LockedFile> {};

TEST_P(LockedDataFileTest, IsAnOpenFailureShowingTheSystemsDescription) {
  const LockedFile& c = GetParam();
  const auto before = snapshotDrive();
  // On POSIX systems the other program holds a write lock; on Windows it has the file open
  // sharing it with nobody.
  int fd = -1;
  std::unique_ptr<ChildProcess> holder;
  if (launchedOnWindows()) {
    holder = holdWithShareMode(mapPath(c.file), {});
    ASSERT_TRUE(holder);
  } else {
    fd = holdWriteLock(mapPath(c.file));
    ASSERT_GE(fd, 0);
  }

  RunResult result = run("abc\n0\n");
  if (fd >= 0) close(fd);
  if (holder) {
    holder->closeInput();
    EXPECT_EQ(describeEnd(holder->finish(kRunTimeout)), "exit 0");
  }

  EXPECT_EQ(result.out, bannerLines() + c.stdoutBefore());
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (30): open failure, unit " +
                                 std::to_string(c.unit) + ", file d:\\data\\map\\" + c.file,
                   .systemMessages = lockConflictMessages()}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before) << "nothing created or changed";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LockedDataFileTest,
    ::testing::Values(LockedFile{"RawChannelFile", "abc.ari", 8,
                                 [] { return namePromptLine() + firstReadingLine("abc"); }},
                      LockedFile{"CompanionFile", "abc.se", 9,
                                 [] {
                                   return namePromptLine() + firstReadingLine("abc") +
                                          companionReadingLine("abc");
                                 }}),
    [](const ::testing::TestParamInfo<LockedFile>& info) { return info.param.name; });

TEST_F(SharingTest, LockedWriteProtectedFileIsAnOpenFailureNotPermissionDenied) {
  if (launchedOnWindows())
    GTEST_SKIP() << "the test holds the file with a POSIX lock, which a Windows program's share "
                    "modes do not see under Wine";
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  // The unprivileged run may only read abc.ari, so its read-write open is refused and the
  // read-only retry then meets the lock the test holds.
  ASSERT_EQ(chmod(mapPath("abc.ari").c_str(), 0444), 0);
  int fd = holdWriteLock(mapPath("abc.ari"));
  ASSERT_GE(fd, 0);

  RunResult result = run("abc\n0\n", {.unprivileged = true});
  close(fd);

  EXPECT_EQ(result.out, bannerLines() + namePromptLine() + firstReadingLine("abc"));
  EXPECT_TRUE(showsFatalError(
      result.err,
      {.diagnostic = "kovan: severe (30): open failure, unit 8, file d:\\data\\map\\abc.ari",
       .systemMessages = lockConflictMessages()}))
      << "PROGRAM FAULT: a lock held by another process must refuse the read-only retry as an "
         "open failure (30) with the lock conflict's description, not as permission denied (9)";
  EXPECT_EQ(describeEnd(result), "exit 1");
}

/// Whether the process `pid` has the file `path` open.
bool hasOpen(pid_t pid, const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

/// Pumps `child` until it has the file `path` open: false if it ended (or the run's time limit
/// passed) first.
bool waitUntilOpen(ChildProcess& child, const std::string& path) {
  using namespace std::chrono_literals;
  const std::filesystem::path file = std::filesystem::canonical(path);
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  while (!hasOpen(child.pid(), file)) {
    if (!child.stillRunningAfter(1ms) || std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

TEST_F(SharingTest, ABatchWaitsForALockThatIsGivenUpSoon) {
  if (launchedOnWindows())
    GTEST_SKIP() << "the moment to give the file up is when the batch has it open, which shows in "
                    "/proc; a Windows program that a share mode refuses has no file open under "
                    "Wine, so no moment shows that the batch has met the held file";
  // The lock is given up once the batch has the file open, which only a batch that waits for it
  // converts with; one that gives up at once has failed by then.
  for (const char* file : {"abc.ari", "abc.se", "abcari.xls"}) {
    SCOPED_TRACE(file);
    if (std::string(file) == "abcari.xls") writeMapFile(file, "old");
    int fd = holdWriteLock(mapPath(file));
    ASSERT_GE(fd, 0);
    auto child = start({.args = {mapPath("abc.ari")}});
    child->closeInput();
    bool opened = waitUntilOpen(*child, mapPath(file));
    close(fd);
    RunResult result = child->finish();

    EXPECT_TRUE(opened) << "the batch never had the file open";
    EXPECT_EQ(result.err, "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n");
    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
    std::filesystem::remove(mapPath("abcari.xls"));
  }
}

/// How many pairs of converters race on one data set.
constexpr int kRacingPairs = 50;

/// Checks one run of a racing pair: a success, or an open failure on one of the data set's
/// files with the lock conflict shown first. Returns true for a success.
bool checkRacingRun(const RunResult& result, int pair) {
  if (describeEnd(result) == "exit 0") {
    EXPECT_EQ(result.err, endOfRunQuestion(0)) << "pair " << pair;
    return true;
  }
  EXPECT_EQ(describeEnd(result), "exit 1") << "pair " << pair;
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = "kovan: severe (30): open failure, unit ",
                                           .diagnosticIsPrefix = true,
                                           .systemMessages = lockConflictMessages()}))
      << "pair " << pair;
  return false;
}

TEST_F(SharingTest, TwoConvertersAtOnceNeverLeaveAMixedOrShortTableFile) {
  const std::string expected = set_.expectedTableFile();
  std::optional<std::string> previous;  // the table file before the pair, none at first
  int successes = 0;
  for (int pair = 0; pair < kRacingPairs && !::testing::Test::HasFailure(); ++pair) {
    // Both get their whole input at once, so neither waits for the other to be pumped.
    auto first = start();
    auto second = start();
    for (ChildProcess* child : {first.get(), second.get()}) {
      child->sendInput("abc\n0\n");
      child->closeInput();
      child->writeInputNow();
    }
    RunResult firstResult = first->finish();
    RunResult secondResult = second->finish();

    bool firstSucceeded = checkRacingRun(firstResult, pair);
    bool secondSucceeded = checkRacingRun(secondResult, pair);
    auto table = readMapFile("abcari.xls");
    if (firstSucceeded || secondSucceeded) {
      ++successes;
      ASSERT_TRUE(table.has_value()) << "pair " << pair;
      ASSERT_EQ(table->size(), expected.size()) << "pair " << pair;
      ASSERT_EQ(*table, expected) << "pair " << pair;
    } else {
      // Both met the other's lock: the table file is what it was before the pair.
      ASSERT_EQ(table, previous) << "pair " << pair;
    }
    previous = table;
  }
  EXPECT_GT(successes, 0) << "no pair had a run that converted the data set";
}

}  // namespace
}  // namespace e2e
