// A batch over many folders keeps what it learnt of a bounded number of them: the folders it has
// left lose their inotify watches and their names, and one it comes back to is read afresh.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/proc_field.h"

namespace e2e {
namespace {

/// The most folders whose watches the converter may hold at once.
constexpr long long kMostWatchedFolders = 64;
/// The folders of the batch, each with one data set: three times the bound.
constexpr int kFolders = 200;

class ManyFoldersTest : public E2eTest {
 protected:
  /// The host path of folder `i` of the batch.
  std::string folder(int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    return driveRoot() + "/many/" + name;
  }
  /// Writes the data set ABC into `directory` with its files' names in upper case, so that the
  /// table ABCari.xls is looked up under another letter case in each folder, which learns it.
  void writeUpperCaseDataSet(const std::string& directory) const {
    std::filesystem::create_directories(directory);
    writeFile(directory + "/ABC.ARI", set_.rawChannelFileText());
    writeFile(directory + "/ABC.SE", set_.companionFileText());
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  /// The names in `directory`, sorted.
  static std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  const DataSet set_ = workedExampleDataSet();
};

TEST_F(ManyFoldersTest, WatchesAreHeldForABoundedNumberOfFoldersAndALeftFolderIsReadAfresh) {
  if (launchedOnWindows())
    GTEST_SKIP() << "the folders' inotify watches are the Linux program's way to find a name "
                    "under another letter case, which a Windows file system does itself; and "
                    "the test holds the batch at a FIFO, which Windows has not";
  for (int i = 0; i < kFolders; ++i) writeUpperCaseDataSet(folder(i));
  // The batch waits at the companion file of "hold", a FIFO, until the test has looked at it and
  // changed the first folder behind its back; then it converts the first folder once more.
  const std::string hold = driveRoot() + "/hold";
  writeUpperCaseDataSet(hold);
  ASSERT_EQ(unlink((hold + "/ABC.SE").c_str()), 0);
  ASSERT_EQ(mkfifo((hold + "/ABC.SE").c_str(), 0644), 0);
  int companionWriter = open((hold + "/ABC.SE").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(companionWriter, 0);

  std::vector<std::string> args{"--verbose"};
  for (int i = 0; i < kFolders; ++i) args.push_back(folder(i) + "/ABC.ARI");
  args.push_back(hold + "/ABC.ARI");
  args.push_back(folder(0) + "/ABC.ARI");
  auto child = start({.args = args});
  child->closeInput();

  std::string tables;
  for (int i = 0; i < kFolders; ++i) tables += folder(i) + "/ABCari.xls\n";
  ASSERT_TRUE(child->waitForStdout(tables, kRunTimeout)) << child->errSoFar();
  // Every folder so far was learnt at its table's lookup; only the last ones are still watched.
  std::optional<long long> watches = inotifyWatchCount(child->pid());
  ASSERT_TRUE(watches.has_value()) << "the converter's descriptors cannot be looked at";
  EXPECT_LE(*watches, kMostWatchedFolders);
  EXPECT_GE(*watches, 1) << "the batch learns its folders at all";

  // Another program renames the first folder's table to another letter case. The converter no
  // longer watches that folder: it must read it afresh, not answer from names it kept.
  ASSERT_EQ(std::rename((folder(0) + "/ABCari.xls").c_str(), (folder(0) + "/abcARI.XLS").c_str()),
            0);
  const std::string companion = set_.companionFileText();
  ASSERT_EQ(write(companionWriter, companion.data(), companion.size()),
            static_cast<ssize_t>(companion.size()));
  // Held open to the end: the converter may open the FIFO only after the write, and a FIFO that
  // no one holds loses what was written to it.
  RunResult result = child->finish();
  close(companionWriter);

  EXPECT_EQ(result.out, tables + hold + "/ABCari.xls\n" + folder(0) + "/abcARI.XLS\n");
  EXPECT_EQ(result.err, "ari2xls: 202 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(namesIn(folder(0)), (std::vector<std::string>{"ABC.ARI", "ABC.SE", "abcARI.XLS"}));
  for (int i : {0, 1, kFolders - 1}) {
    const std::string table = folder(i) + (i == 0 ? "/abcARI.XLS" : "/ABCari.xls");
    std::ifstream in(table, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), set_.expectedTableFile())
        << table;
  }
}

}  // namespace
}  // namespace e2e
