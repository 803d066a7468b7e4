// A batch on several workers (-j): the same lines (in any order), the same summary, status and
// tables as one worker gives, --new included; and a signal that ends it leaves every table whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// The lines of `text`, as a set: with several workers they come in any order.
std::multiset<std::string> linesOf(const std::string& text) {
  std::multiset<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// The last line of `text`.
std::string lastLineOf(const std::string& text) {
  std::size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
  std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos || start >= end ? 0 : start + 1,
                     end - (start == std::string::npos || start >= end ? 0 : start + 1));
}

class ParallelBatchTest : public E2eTest {
 protected:
  /// The host path of `name` in the folder `folder` under the drive root.
  std::string pathIn(const std::string& folder, const std::string& name) const {
    return driveRoot() + "/" + folder + "/" + name;
  }

  /// Writes the same mix of data sets into `folder`: good ones of three kinds, some without a
  /// companion file, one whose values do not read, letter-case twins; the operands naming them
  /// (with a data set given twice, twins and a name that is no data set's).
  std::vector<std::string> writeMix(const std::string& folder) const {
    const DataSet kinds[] = {workedExampleDataSet(), nullValuesDataSet(), highValuesDataSet()};
    std::vector<std::string> operands;
    for (int i = 0; i < 60; ++i) {
      const std::string base = "s" + std::to_string(100 + i);
      const DataSet& set = kinds[i % 3];
      writeDriveFile(folder + "/" + base + ".ari", set.rawChannelFileText());
      if (i % 11 != 4) writeDriveFile(folder + "/" + base + ".se", set.companionFileText());
      operands.push_back(pathIn(folder, base + ".ari"));
      if (i % 10 == 0) {
        operands.push_back(pathIn(folder, "twin.ari"));
        operands.push_back(pathIn(folder, "twin.ari"));
        operands.push_back(pathIn(folder, "TWIN.ARI"));
      }
    }
    writeDriveFile(folder + "/twin.ari", kinds[1].rawChannelFileText());
    writeDriveFile(folder + "/twin.se", kinds[1].companionFileText());
    writeDriveFile(folder + "/TWIN.ARI", kinds[2].rawChannelFileText());
    writeDriveFile(folder + "/bad.ari", "1 2 3 4\n5 6 x\n");
    writeDriveFile(folder + "/bad.se", kinds[0].companionFileText());
    operands.push_back(pathIn(folder, "bad.ari"));
    operands.push_back(pathIn(folder, "notes.txt"));
    return operands;
  }

  /// Every table of `folder` with its bytes and, where `withTimes`, its modification time.
  std::map<std::string, std::string> tablesOf(const std::string& folder, bool withTimes) const {
    std::map<std::string, std::string> tables;
    for (const auto& entry : std::filesystem::directory_iterator(driveRoot() + "/" + folder)) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".xls")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      if (withTimes) {
        struct stat status {};
        stat(entry.path().c_str(), &status);
        bytes += " @" + std::to_string(status.st_mtime);
      }
      tables[name] = bytes;
    }
    return tables;
  }

  /// Gives every file of `folder` named in `names` the time `seconds` after the epoch.
  void setTimes(const std::string& folder, const std::vector<std::string>& names,
                time_t seconds) const {
    for (const std::string& name : names) {
      struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, pathIn(folder, name).c_str(), times, 0), 0) << name;
    }
  }

  /// A run over `operands` after `options`.
  RunResult runOver(std::vector<std::string> options,
                    const std::vector<std::string>& operands) const {
    options.insert(options.end(), operands.begin(), operands.end());
    return run("", {.args = options});
  }
};

TEST_F(ParallelBatchTest, FourJobsTellAndWriteWhatOneJobDoesWithNewToo) {
  // The same data sets in two folders: one converted by one job, the other by four.
  const std::vector<std::string> one = writeMix("one"), four = writeMix("four");
  auto asOne = [&](std::string text) {
    for (std::size_t at; (at = text.find("/four/")) != std::string::npos;)
      text.replace(at, 6, "/one/");
    return text;
  };

  RunResult byOne = runOver({"--verbose"}, one);
  RunResult byFour = runOver({"-j", "4", "--verbose"}, four);

  EXPECT_EQ(describeEnd(byOne), "exit 1");
  EXPECT_EQ(describeEnd(byFour), "exit 1");
  EXPECT_EQ(lastLineOf(byOne.err),
            "ari2xls: 66 data sets converted, 13 failed, 0 up to date, 1 skipped");
  EXPECT_EQ(lastLineOf(byFour.err), lastLineOf(byOne.err)) << "the summary ends the batch";
  EXPECT_EQ(linesOf(asOne(byFour.out)), linesOf(byOne.out));
  EXPECT_EQ(linesOf(asOne(byFour.err)), linesOf(byOne.err));
  EXPECT_EQ(tablesOf("four", false), tablesOf("one", false));
  EXPECT_EQ(tablesOf("one", false).at("s100ari.xls"), workedExampleDataSet().expectedTableFile());

  // --new: some tables as new as their files, some older, some missing.
  for (std::string folder : {"one", "four"}) {
    std::vector<std::string> inputs, old;
    for (int i = 0; i < 60; ++i) {
      const std::string base = "s" + std::to_string(100 + i);
      inputs.push_back(base + ".ari");
      if (i % 11 != 4) inputs.push_back(base + ".se");
      if (i % 4 == 1 && i % 9 != 2 && i % 11 != 4) old.push_back(base + "ari.xls");
      if (i % 9 == 2) std::filesystem::remove(pathIn(folder, base + "ari.xls"));
    }
    setTimes(folder, inputs, 2000000);
    for (const auto& [table, bytes] : tablesOf(folder, false)) {
      setTimes(folder, {table}, 2000000);
    }
    setTimes(folder, old, 1000000);
  }
  const std::map<std::string, std::string> before = tablesOf("one", true);
  EXPECT_EQ(tablesOf("four", true), before);

  byOne = runOver({"--new", "-v"}, one);
  byFour = runOver({"--new", "-v", "--jobs=4"}, four);

  EXPECT_EQ(describeEnd(byFour), describeEnd(byOne));
  EXPECT_EQ(lastLineOf(byFour.err), lastLineOf(byOne.err));
  EXPECT_NE(lastLineOf(byOne.err).find(" skipped"), std::string::npos);
  EXPECT_EQ(linesOf(asOne(byFour.out)), linesOf(byOne.out));
  EXPECT_EQ(linesOf(asOne(byFour.err)), linesOf(byOne.err));
  EXPECT_EQ(tablesOf("four", false), tablesOf("one", false));
  // What --new left alone kept its time in both.
  const std::map<std::string, std::string> afterOne = tablesOf("one", true),
                                           afterFour = tablesOf("four", true);
  for (const auto& [table, bytes] : before) {
    EXPECT_EQ(afterOne.at(table) == bytes, afterFour.at(table) == bytes) << table;
  }
}

TEST_F(ParallelBatchTest, AWorkerTakesAnotherFolderBeforeSharingOne) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  // The first operand's raw channel file is a FIFO whose writer stays silent: the worker that
  // takes it waits there, in folder a, until the writer goes. The other worker converts the
  // operand of folder b first, though it comes after three more of folder a, and only then
  // shares folder a.
  const DataSet set = workedExampleDataSet();
  std::vector<std::string> argv = converterCommand({"-j", "2", "--verbose"});
  ASSERT_EQ(mkdir((driveRoot() + "/a").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(pathIn("a", "p.ari").c_str(), 0666), 0);
  writeDriveFile("a/p.se", set.companionFileText());
  const int writer = ::open(pathIn("a", "p.ari").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  argv.push_back(pathIn("a", "p.ari"));
  const std::vector<std::pair<std::string, std::string>> others = {
      {"a", "q1"}, {"a", "q2"}, {"a", "q3"}, {"b", "r"}};
  for (const auto& [folder, base] : others) {
    writeDriveFile(folder + "/" + base + ".ari", set.rawChannelFileText());
    writeDriveFile(folder + "/" + base + ".se", set.companionFileText());
    argv.push_back(pathIn(folder, base + ".ari"));
  }
  ChildProcess child(argv, environment({}), workingDirectory());
  child.closeInput();
  for (const auto& [folder, base] : others) {
    ASSERT_TRUE(child.waitForStdout(pathIn(folder, base + "ari.xls\n"), kRunTimeout))
        << child.outSoFar() << child.errSoFar();
  }
  EXPECT_EQ(child.outSoFar(), pathIn("b", "rari.xls") + "\n" + pathIn("a", "q1ari.xls") + "\n" +
                                  pathIn("a", "q2ari.xls") + "\n" + pathIn("a", "q3ari.xls") +
                                  "\n");
  ASSERT_TRUE(child.stillRunningAfter(50ms)) << "the FIFO's reader waits for its writer";
  ::close(writer);
  RunResult result = child.finish();

  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(lastLineOf(result.err),
            "ari2xls: 4 data sets converted, 1 failed, 0 up to date, 0 skipped");
  EXPECT_TRUE(result.err.starts_with("ari2xls: " + pathIn("a", "p.ari") + ": ")) << result.err;
  for (const auto& [folder, base] : others) {
    EXPECT_EQ(tablesOf(folder, false).at(base + "ari.xls"), set.expectedTableFile()) << base;
  }
}

TEST_F(ParallelBatchTest, ASignalEndsFourJobsWithEveryTableWholeOrAbsent) {
  const DataSet set = workedExampleDataSet();
  std::vector<std::string> argv = converterCommand({"-j4"});
  for (int i = 0; i < 3000; ++i) {
    const std::string base = "s" + std::to_string(10000 + i);
    writeDriveFile("run/" + base + ".ari", set.rawChannelFileText());
    writeDriveFile("run/" + base + ".se", set.companionFileText());
    if (!launchedOnWindows()) argv.push_back(pathIn("run", base + ".ari"));
  }
  // A Windows command line holds at most 32,767 characters, far fewer than 3,000 paths take (a
  // longer one starts no program at all); there the program expands a wildcard itself.
  if (launchedOnWindows()) argv.push_back(pathIn("run", "*.ari"));
  auto tableOf = [&](int i) -> std::optional<std::string> {
    std::ifstream in(pathIn("run", "s" + std::to_string(10000 + i) + "ari.xls"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (int signal : runEndingSignals()) {
    SCOPED_TRACE(signal);
    for (int i = 0; i < 3000; ++i) {
      std::filesystem::remove(pathIn("run", "s" + std::to_string(10000 + i) + "ari.xls"));
    }
    ChildProcess child(argv, environment({}), workingDirectory());
    child.closeInput();
    // Once a table is there the workers are under way.
    for (int wait = 0; wait < 1000 && !tableOf(0) && !tableOf(1); ++wait) {
      ASSERT_TRUE(child.stillRunningAfter(5ms)) << child.errSoFar();
    }
    child.sendSignal(signal);
    RunResult result = child.finish();

    EXPECT_EQ(describeEnd(result), endBySignal(signal));
    EXPECT_EQ(result.err.find("converted"), std::string::npos) << "no summary after a signal";
    int tables = 0;
    for (int i = 0; i < 3000; ++i) {
      std::optional<std::string> table = tableOf(i);
      if (!table) continue;
      ++tables;
      EXPECT_EQ(*table, set.expectedTableFile()) << i;
    }
    EXPECT_GE(tables, 1);
    EXPECT_LT(tables, 3000) << "the signal came too late to end the batch";
  }
}

}  // namespace
}  // namespace e2e
