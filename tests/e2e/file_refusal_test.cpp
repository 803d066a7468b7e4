// The file system's refusals as a user meets them: write-protected files and a table file that
// another process holds. (A table file that is a device is in special_files_test.cpp.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// The descriptions of a file that another program holds: the lock call reports a lock as
/// EAGAIN or EACCES; on Windows it is a sharing violation, in the system's words (Wine's, and
/// Windows' own).
std::vector<std::string> heldFileMessages() {
  if (launchedOnWindows()) {
    return {"Sharing violation",
            "The process cannot access the file because it is being used by another process."};
  }
  return {std::strerror(EAGAIN), std::strerror(EACCES)};
}

/// A drive holding the worked example's data set.
class FileRefusalTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeMapFile("abc.ari", set_.rawChannelFileText(), 0444);
    writeMapFile("abc.se", set_.companionFileText(), 0444);
  }
  /// The data set in d:\data\map\.
  const DataSet set_ = workedExampleDataSet();
};

TEST_F(FileRefusalTest, WriteProtectedDataFilesAreReadNormally) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;

  RunResult result = run("abc\n0\n", {.unprivileged = true});

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
}

TEST_F(FileRefusalTest, WriteProtectedTableFileIsRefusedAndKeepsItsContent) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  const std::string old = "an older table\r\n";
  writeMapFile("abcari.xls", old, 0444);

  RunResult result = run("abc\n0\n", {.unprivileged = true});

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(showsFatalError(result.err,
                              {.diagnostic = tableFileDiagnostic(47, "write to READONLY file")}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readMapFile("abcari.xls"), old);
}

TEST_F(FileRefusalTest, TableFileLockedByAnotherProcessIsAnOpenFailure) {
  const std::string old = "held by another program\r\n";
  writeMapFile("abcari.xls", old);
  // Another program holds the file: on POSIX systems with a write lock, on Windows by opening it
  // with a share mode that lets others read it but not write it.
  int fd = -1;
  std::unique_ptr<ChildProcess> holder;
  if (launchedOnWindows()) {
    holder = holdWithShareMode(mapPath("abcari.xls"), {"read"});
    ASSERT_TRUE(holder);
  } else {
    fd = holdWriteLock(mapPath("abcari.xls"));
    ASSERT_GE(fd, 0);
  }

  RunResult result = run("abc\n0\n");
  if (fd >= 0) close(fd);
  if (holder) holder->closeInput();

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = tableFileDiagnostic(30, "open failure"),
                                           .systemMessages = heldFileMessages()}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  if (holder) {
    EXPECT_EQ(describeEnd(holder->finish(kRunTimeout)), "exit 0");
  }
  EXPECT_EQ(readMapFile("abcari.xls"), old);
}

}  // namespace
}  // namespace e2e
