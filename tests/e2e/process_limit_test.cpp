// Resource limits end a run with a report, never by a signal or an abort: a file-size limit is a
// failed write of the table file, a process limit that leaves no thread for the program a
// one-line message.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using ProcessLimitTest = E2eTest;

TEST_F(ProcessLimitTest, FileSizeLimitIsAWriteErrorOnTheTableFile) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);

  RunResult result = run("abc\n0\n", {.limits = {"--fsize=1024"}});

  EXPECT_EQ(result.out, bannerLines() + namePromptLine() + firstReadingLine("abc") +
                            companionReadingLine("abc") + secondReadingLine("abc") +
                            headerWordsLine(1, 22, 2, 3) + tableWritingLine("abc"));
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (38): error during write, unit 10, file "
                                 "d:\\data\\map\\abcari.xls",
                   .systemMessages = {std::strerror(EFBIG)}}));
  EXPECT_EQ(describeEnd(result), "exit 1") << "not killed by SIGXFSZ";
  // The records written before the failure stay, as after any failed write.
  std::string table = readMapFile("abcari.xls").value_or("missing");
  EXPECT_EQ(table, set.expectedTableFile().substr(0, table.size()));
}

TEST_F(ProcessLimitTest, NoThreadForTheProgramIsAOneLineMessage) {
  // Root is not bound by the process limit.
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  writeDataSet("abc", workedExampleDataSet());
  const auto before = snapshotDrive();

  RunResult result = run("abc\n0\n", {.unprivileged = true, .limits = {"--nproc=1:1"}});

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("ari2xls: cannot start the program's thread: ") +
                            std::strerror(EAGAIN) + "\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before);
}

}  // namespace
}  // namespace e2e
