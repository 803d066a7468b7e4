// A table file that another process creates, renames or removes under another letter case while
// the converter runs is found or missed exactly as a fresh read of the folder would find it:
// between two data sets, and while a data set is being converted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kReachLimit = 5000ms;

class CaseVariantTest : public E2eTest {
 protected:
  /// What stdout holds once the data sets `bases` are done and the next name is asked for.
  std::string consoleAfter(const std::vector<std::string>& bases) const {
    std::string out = bannerLines();
    for (const std::string& base : bases) out += cycleLines(base, {1, 22, 2, 3});
    return out + namePromptLine();
  }

  const DataSet set_ = workedExampleDataSet();
};

TEST_F(CaseVariantTest, TableFileChangedInAnotherCaseByAnotherProcessIsFoundAsAFreshReadFindsIt) {
  if (launchedOnWindows())
    GTEST_SKIP() << "Windows names are case-insensitive in the file system itself: two names that "
                    "differ only in letter case are one";
  for (const char* base : {"s1", "s2", "s3", "s4", "s5"}) writeDataSet(base, set_);
  // The companion file of s5 is a FIFO that the test writes only once it has made its change:
  // the converter waits for it after the first reading of s5 and before its table's lookup.
  ASSERT_EQ(unlink(mapPath("s5.se").c_str()), 0);
  ASSERT_EQ(mkfifo(mapPath("s5.se").c_str(), 0644), 0);
  int companionWriter = open(mapPath("s5.se").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(companionWriter, 0);

  auto child = start();
  std::vector<std::string> done;
  auto convert = [&](const std::string& base) {
    child->sendInput(base + "\n1\n");
    done.push_back(base);
    ASSERT_TRUE(child->waitForStdout(consoleAfter(done), kReachLimit))
        << ::testing::PrintToString(child->outSoFar());
  };
  // The first two data sets make the converter learn the folder.
  convert("s1");
  // Created in another case between two data sets: the table is written into it.
  writeMapFile("S2ARI.XLS", "old");
  convert("s2");
  // Created, then renamed to yet another case.
  writeMapFile("S3ARI.XLS", "old");
  ASSERT_EQ(std::rename(mapPath("S3ARI.XLS").c_str(), mapPath("s3Ari.xls").c_str()), 0);
  convert("s3");
  // Created and removed again: the table takes the name as typed.
  writeMapFile("S4ARI.XLS", "old");
  ASSERT_EQ(unlink(mapPath("S4ARI.XLS").c_str()), 0);
  convert("s4");

  // Created while s5 is being converted.
  child->sendInput("s5\n0\n");
  child->closeInput();
  ASSERT_TRUE(child->waitForStdout(companionReadingLine("s5"), kReachLimit))
      << ::testing::PrintToString(child->outSoFar());
  writeMapFile("S5ARI.XLS", "old");
  const std::string companion = set_.companionFileText();
  ASSERT_EQ(write(companionWriter, companion.data(), companion.size()),
            static_cast<ssize_t>(companion.size()));
  RunResult result = child->finish();
  close(companionWriter);

  EXPECT_EQ(describeEnd(result), "exit 0") << result.err;
  std::string out = bannerLines();
  for (const char* base : {"s1", "s2", "s3", "s4", "s5"}) out += cycleLines(base, {1, 22, 2, 3});
  EXPECT_EQ(result.out, out);
  for (const char* table : {"s1ari.xls", "S2ARI.XLS", "s3Ari.xls", "s4ari.xls", "S5ARI.XLS"}) {
    EXPECT_EQ(readMapFile(table), set_.expectedTableFile()) << table;
  }
  EXPECT_EQ(mapDirNames(),
            (std::vector<std::string>{"S2ARI.XLS", "S5ARI.XLS", "s1.ari", "s1.se", "s1ari.xls",
                                      "s2.ari", "s2.se", "s3.ari", "s3.se", "s3Ari.xls", "s4.ari",
                                      "s4.se", "s4ari.xls", "s5.ari", "s5.se"}));
}

}  // namespace
}  // namespace e2e
