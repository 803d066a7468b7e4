// The system calls of a data set, traced with strace: each file is looked at by its name once an
// open, the read-only retry of an input included, and a new table is opened without setting and
// clearing flags afterwards; a batch makes the new tables of a folder it knows without looking
// their names up. What the host's rules need stays: the look before each open of a file that is
// there, the sharing locks. Skipped where strace is not installed or may not trace.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"

namespace e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

/// Runs of the converter under strace.
class SystemCallTest : public E2eTest {
 protected:
  /// Converts the dialogue `input` (a run with `options`) with the system calls in `calls`
  /// traced; the trace's lines, or nothing (the test skipped) where there is no trace to be had.
  std::vector<std::string> traced(const std::string& input, const std::string& calls,
                                  const RunOptions& options = {}) {
    if (access(kStrace, X_OK) != 0) {
      skipReason_ = std::string(kStrace) + " is not installed";
      return {};
    }
    const std::string trace = workingDirectory() + "/trace";
    std::vector<std::string> argv = {kStrace, "-f", "-qq", "-o", trace, "-e", "trace=" + calls};
    for (const std::string& arg : commandLine(options)) argv.push_back(arg);
    ChildProcess child(argv, environment(options), workingDirectory());
    child.sendInput(input);
    child.closeInput();
    RunResult result = child.finish();
    if (describeEnd(result) != "exit 0") {
      // A tracer that may not attach (no ptrace here) fails before the converter runs.
      if (result.err.find("ptrace") != std::string::npos) skipReason_ = result.err;
      ADD_FAILURE() << "the traced run ended with " << describeEnd(result) << ":\n" << result.err;
      return {};
    }
    std::ifstream file(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  /// The traced calls whose text matches `pattern`.
  static int count(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    int n = 0;
    for (const std::string& line : lines) n += std::regex_search(line, re) ? 1 : 0;
    return n;
  }

  /// Why the trace could not be taken, empty if it was.
  std::string skipReason_;
};

/// The calls that look at a file by its name.
const std::string kLooks = "stat,lstat,newfstatat,fstatat64,statx";
/// A look at `name` by its name: the quoted path ends in it.
std::string lookAt(const std::string& name) {
  return "(stat|lstat|newfstatat|fstatat64|statx)\\(.*\"([^\"]*/)?" + name + "\"";
}

TEST_F(SystemCallTest, EachOpenLooksAtItsFileOnceTheRetryOfAnInputIncluded) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  writeDataSet("abc", workedExampleDataSet());
  // The table is there: every name is found at the first look.
  ASSERT_EQ(run("abc\n0\n").exitStatus, 0);

  const std::vector<std::string> lines = traced("abc\n0\n", kLooks);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_FALSE(lines.empty());

  // The raw channel file is opened twice; the second time it is an input of the data set, so
  // its open for writing is refused and it is opened for reading only: one look for that too.
  EXPECT_EQ(count(lines, lookAt("abc\\.ari")), 2);
  EXPECT_EQ(count(lines, lookAt("abc\\.se")), 1);
  EXPECT_EQ(count(lines, lookAt("abcari\\.xls")), 1);
}

TEST_F(SystemCallTest, ANewTableIsOpenedWithoutChangingItsFlags) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  writeDataSet("abc", workedExampleDataSet());

  const std::vector<std::string> lines = traced("abc\n0\n", "fcntl");
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;

  EXPECT_EQ(count(lines, "F_GETFL|F_SETFL"), 0);
  // The sharing locks stay: one for each of the four opens.
  EXPECT_EQ(count(lines, "F_OFD_SETLK"), 4);
  EXPECT_EQ(readMapFile("abcari.xls"), workedExampleDataSet().expectedTableFile());
}

TEST_F(SystemCallTest, ABatchCreatesTheTablesOfAFolderItKnowsWithoutLookingTheirNamesUp) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  // The folder is read in full for the first table and learnt for the second: from the third on
  // its names are known, and a lookup of a name it does not hold would only wait for the
  // folder's lock as the create does. The last table is there under another letter case.
  const std::vector<std::string> bases = {"t1", "t2", "t3", "t4", "t5"};
  RunOptions options;
  options.args = {"-j", "1"};
  for (const std::string& base : bases) {
    writeDataSet(base, workedExampleDataSet());
    options.args.push_back(mapPath(base + ".ari"));
  }
  writeMapFile("T5ARI.XLS", "an older table\r\n");

  const std::vector<std::string> lines = traced("", kLooks, options);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_FALSE(lines.empty());

  EXPECT_EQ(count(lines, lookAt("t3ari\\.xls")), 0);
  EXPECT_EQ(count(lines, lookAt("t4ari\\.xls")), 0);
  // The table there is found in the folder's names, and looked at before it is opened.
  EXPECT_EQ(count(lines, lookAt("t5ari\\.xls")), 0);
  EXPECT_EQ(count(lines, lookAt("T5ARI\\.XLS")), 1);
  for (const char* table : {"t1ari.xls", "t2ari.xls", "t3ari.xls", "t4ari.xls", "T5ARI.XLS"}) {
    EXPECT_EQ(readMapFile(table), workedExampleDataSet().expectedTableFile()) << table;
  }
  EXPECT_EQ(mapDirNames(),
            (std::vector<std::string>{"T5ARI.XLS", "t1.ari", "t1.se", "t1ari.xls", "t2.ari",
                                      "t2.se", "t2ari.xls", "t3.ari", "t3.se", "t3ari.xls",
                                      "t4.ari", "t4.se", "t4ari.xls", "t5.ari", "t5.se"}));
}

}  // namespace
}  // namespace e2e
