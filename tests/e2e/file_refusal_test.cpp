// The file system's refusals as a user meets them: write-protected files and a table file that
// another process holds. (A table file that is a device is in special_files_test.cpp.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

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
  if (launchedOnWindows())
    GTEST_SKIP() << "the test holds the file with a POSIX lock, which a Windows program's share "
                    "modes do not see under Wine";
  const std::string old = "held by another program\r\n";
  writeMapFile("abcari.xls", old);
  int fd = holdWriteLock(mapPath("abcari.xls"));
  ASSERT_GE(fd, 0);

  RunResult result = run("abc\n0\n");
  close(fd);

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(showsFatalError(result.err,
                              {.diagnostic = tableFileDiagnostic(30, "open failure"),
                               .systemMessages = {std::strerror(EAGAIN), std::strerror(EACCES)}}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readMapFile("abcari.xls"), old);
}

}  // namespace
}  // namespace e2e
