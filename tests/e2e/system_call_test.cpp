// The system calls of a data set, traced with strace: each file is looked at by its name once,
// the second reading of an input opens it once and looks at its descriptor only, and a new table
// is opened without setting and clearing flags afterwards; a batch makes the new tables of a
// folder it knows without looking their names up, and a table made new is not looked at after
// its open either; the drive's directory is opened once and looked at by its path in each later
// data set. What the host's rules need stays: the look before each first open of a file that is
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
/// The calls that open a file by its name.
const std::string kOpens = "open,openat,openat2";
/// `text` as a regular expression that matches it alone.
std::string literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

/// The calls made on the descriptor that the open of the line `open` of `lines` gave, up to the
/// next open.
std::vector<std::string> callsOnDescriptorOf(const std::vector<std::string>& lines,
                                             std::size_t open) {
  std::smatch match;
  std::vector<std::string> calls;
  if (!std::regex_search(lines[open], match, std::regex(R"(= (\d+)$)"))) return calls;
  const std::regex onIt("[a-z0-9_]+\\(" + match[1].str() + ",");
  const std::regex anOpen("open(at2?)?\\(");
  for (std::size_t i = open + 1; i < lines.size() && !std::regex_search(lines[i], anOpen); ++i) {
    if (std::regex_search(lines[i], onIt)) calls.push_back(lines[i]);
  }
  return calls;
}

TEST_F(SystemCallTest, EachFileIsLookedAtOnceAndTheSecondReadingOpensTheInputOnce) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  writeDataSet("abc", workedExampleDataSet());
  // The table is there: every name is found at the first look.
  ASSERT_EQ(run("abc\n0\n").exitStatus, 0);

  const std::vector<std::string> lines = traced("abc\n0\n", kLooks + "," + kOpens);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_FALSE(lines.empty());

  EXPECT_EQ(count(lines, lookAt("abc\\.ari")), 1);
  EXPECT_EQ(count(lines, lookAt("abc\\.se")), 1);
  EXPECT_EQ(count(lines, lookAt("abcari\\.xls")), 1);
  // The raw channel file is opened twice. The second time it is an input of the data set, which
  // its first open reached: it is opened for reading only at once, without a look at its name,
  // and that one descriptor serves the read-only retry of the refused open for writing.
  const std::string ari = "open(at2?)?\\(.*abc\\.ari\"";
  EXPECT_EQ(count(lines, ari), 2);
  EXPECT_EQ(count(lines, ari + ".*O_RDWR"), 1);
  EXPECT_EQ(count(lines, ari + ".*O_RDONLY"), 1);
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

TEST_F(SystemCallTest, TheDriveDirectoryIsOpenedOnceAndLookedAtByItsPathInEachLaterDataSet) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  for (const char* base : {"abc", "def", "ghi"}) writeDataSet(base, workedExampleDataSet());

  const std::vector<std::string> lines =
      traced("abc\n1\ndef\n1\nghi\n0\n", kOpens + ",close," + kLooks);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_FALSE(lines.empty());

  // Each data set resolves the directory's path afresh: the first opens it, the two after it
  // find that the path still leads to the directory kept open.
  const std::string drive = "\"" + literal(driveRoot()) + "/?\"";
  EXPECT_EQ(count(lines, "open(at2?)?\\(.*" + drive), 1);
  EXPECT_EQ(count(lines, "(stat|newfstatat|statx)\\(.*" + drive), 2);
  for (const char* base : {"abc", "def", "ghi"}) {
    EXPECT_EQ(readMapFile(std::string(base) + "ari.xls"),
              workedExampleDataSet().expectedTableFile())
        << base;
  }
}

TEST_F(SystemCallTest, ANewTableIsNotLookedAtAfterItsOpenNorByItsNameOnceTheLastWasNew) {
  if (launchedOnWindows())
    GTEST_SKIP() << "strace follows Linux system calls, which a Windows program under Wine makes "
                    "through Wine";
  // Each data set has a companion file there and a table to make: neither says how the other is
  // looked up.
  const std::vector<std::string> bases = {"abc", "def", "ghi", "jkl"};
  for (const std::string& base : bases) writeDataSet(base, workedExampleDataSet());

  const std::vector<std::string> lines =
      traced("abc\n1\ndef\n1\nghi\n1\njkl\n0\n", kOpens + ",fstat," + kLooks);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  ASSERT_FALSE(lines.empty());

  // The first tables are looked up by their names; from the third on, the folder is known and
  // the table before was new, so its names answer for the table's.
  EXPECT_GE(count(lines, lookAt("abcari\\.xls")), 1);
  EXPECT_EQ(count(lines, lookAt("ghiari\\.xls")), 0);
  EXPECT_EQ(count(lines, lookAt("jklari\\.xls")), 0);
  // A companion file that is there is looked at once, the way a file that is there is.
  for (const std::string& base : bases) EXPECT_EQ(count(lines, lookAt(base + "\\.se")), 1);
  // A table made exclusively is a new regular file: its descriptor is written at once, never
  // looked at.
  int creates = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_search(lines[i], std::regex("ari\\.xls\".*O_EXCL"))) continue;
    ++creates;
    for (const std::string& call : callsOnDescriptorOf(lines, i)) {
      EXPECT_FALSE(std::regex_search(call, std::regex("stat"))) << call;
    }
  }
  EXPECT_EQ(creates, 4);
  for (const std::string& base : bases) {
    EXPECT_EQ(readMapFile(base + "ari.xls"), workedExampleDataSet().expectedTableFile()) << base;
  }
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
  // Each companion file is looked at once: the batch's look at whether it is missing stands for
  // its open's.
  for (const std::string& base : bases) EXPECT_EQ(count(lines, lookAt(base + "\\.se")), 1);
  // The folder itself is looked at for the lookups of the first two tables only: once it is
  // known, the identity it was opened with answers for it.
  EXPECT_EQ(count(lines, "(stat|newfstatat|statx)\\(\\d+, \"\\.\""), 2);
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
