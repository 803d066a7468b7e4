// Resource limits end a run with a report, never by a signal or an abort: a file-size limit is a
// failed write of the table file, a process limit that leaves no thread for the program a
// one-line message.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using ProcessLimitTest = E2eTest;

TEST_F(ProcessLimitTest, FileSizeLimitIsAWriteErrorOnTheTableFile) {
  if (launchedOnWindows())
    GTEST_SKIP() << "prlimit's resource limits and their signals are POSIX's";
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

// Wherever the limit falls, the table keeps exactly the bytes before it. A limit in any table row
// ends the run with the same report, traceback included, since every row is written by the same
// statement of the program; a block number line is a statement of its own.
TEST_F(ProcessLimitTest, FileSizeLimitLeavesExactlyTheBytesBeforeIt) {
  if (launchedOnWindows())
    GTEST_SKIP() << "prlimit's resource limits and their signals are POSIX's";
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);
  const std::string expected = set.expectedTableFile();
  // A block is its number line (5 bytes) and ten rows of 68 bytes.
  struct Limit {
    const char* where;
    std::size_t bytes;
    bool inARow;
  };
  const Limit limits[] = {
      {"block 1, last row", 5 + 9 * 68 + 30, true},
      {"block 1, first row", 5 + 20, true},
      {"block 1, start of row 4", 5 + 3 * 68, true},
      {"block 2, row 5", 685 + 5 + 4 * 68 + 1, true},
      {"block 3, end of row 9", 1370 + 5 + 9 * 68 - 1, true},
      {"block 2, number line", 685 + 3, false},
  };
  std::string rowReport;
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.where);
    std::filesystem::remove(mapPath("abcari.xls"));
    RunResult result = run("abc\n0\n", {.limits = {"--fsize=" + std::to_string(limit.bytes)}});
    EXPECT_EQ(describeEnd(result), "exit 1");
    EXPECT_TRUE(showsFatalError(
        result.err, {.diagnostic = "kovan: severe (38): error during write, unit 10, file "
                                   "d:\\data\\map\\abcari.xls",
                     .systemMessages = {std::strerror(EFBIG)}}));
    EXPECT_EQ(readMapFile("abcari.xls").value_or("missing"), expected.substr(0, limit.bytes));
    if (!limit.inARow) continue;
    if (rowReport.empty()) rowReport = result.err;
    EXPECT_EQ(result.err, rowReport);
  }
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
