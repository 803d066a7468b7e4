#include "workbook/workbook_saver.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "hostfs/posix_file_system.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::MemoryFileSystem;

const std::string kWorkbook = "d:\\data\\map\\abcari.xlsx";

/// Memory files with whole-file replacement: the new bytes go to the file only at the commit.
/// The working files are the host's, so that what the saver leaves behind can be seen.
class ReplacingFileSystem : public MemoryFileSystem, public FileReplacement {
 public:
  OpenResult openReplacement(std::string_view fullName) override {
    OpenResult result;
    if (refuseWith != 0) {
      result.refusal = OpenRefusal::kAccessDenied;
      result.systemError = refuseWith;
      return result;
    }
    replacedName = std::string(fullName);
    files["(replacement)"] = File{};
    return open("(replacement)", OpenMode::kExisting, OpenAccess::kReadWrite);
  }
  uint32_t writeReplacement(int handle, const char* data, std::size_t size) override {
    return write(handle, data, size);
  }
  uint32_t commitReplacement(int handle) override {
    close(handle);
    if (failCommit != 0) {
      files.erase("(replacement)");
      return failCommit;
    }
    files[replacedName] = files.at("(replacement)");
    files.erase("(replacement)");
    return 0;
  }
  void abandonReplacement(int handle) override {
    close(handle);
    files.erase("(replacement)");
    ++abandoned;
  }
  WorkingFile createWorkingFile(const std::string& directory) override {
    return host_.createWorkingFile(directory);
  }
  long readWorkingFile(int handle, char* buffer, std::size_t size) override {
    return host_.readWorkingFile(handle, buffer, std::min(size, readChunk));
  }
  void dropWorkingFile(int handle) override { host_.dropWorkingFile(handle); }

  uint32_t refuseWith = 0;
  uint32_t failCommit = 0;
  std::string replacedName;
  int abandoned = 0;

 private:
  PosixFileSystem host_{DriveMap{}, "ASCII"};
};

/// The names in `directory` but . and ..; the saver must leave no working file behind.
int entriesIn(const std::string& directory) {
  int count = 0;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") ++count;
    }
    closedir(dir);
  }
  return count;
}

class WorkbookSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/workbook-saver-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempRoot = pattern;
    BaseNameField base;
    base.assign("abc");
    buildDataSetNames(base, names);
  }
  void TearDown() override { rmdir(tempRoot.c_str()); }

  // Saves the workbook of an empty data set through `files`: the failure, if there is one.
  std::optional<DataSetOutputFailure> save(FileReplacement& files, std::string root = "") {
    WorkbookSaver saver(files, root.empty() ? tempRoot : root);
    try {
      saver.tableFileWritten(WrittenTable{names, header, 0.0f, reduced});
    } catch (const DataSetOutputFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  std::string tempRoot;
  DataSetNames names;
  HeaderWords header;
  ReducedTable reduced;
};

TEST_F(WorkbookSaverTest, WritesAWholeWorkbookThroughTheReplacementAndCleansUp) {
  ReplacingFileSystem files;
  files.files[kWorkbook] = {"old workbook", false};
  files.readChunk = 1000;

  EXPECT_EQ(save(files), std::nullopt);

  const std::string& bytes = files.files.at(kWorkbook).bytes;
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  EXPECT_GT(bytes.size(), 64u * 1024 / 16) << "a workbook with a chart";
  EXPECT_EQ(files.replacedName, kWorkbook);
  EXPECT_EQ(files.openCount, 0);
  EXPECT_EQ(entriesIn(tempRoot), 0);
}

TEST_F(WorkbookSaverTest, FailuresNameTheWorkbookKeepTheOldOneAndLeaveNothingBehind) {
  const struct {
    const char* what;
    uint32_t refuse, failWrites, failCommit;
    uint32_t systemError;
    int abandoned;
  } kCases[] = {
      {"refused", EACCES, 0, 0, EACCES, 0},
      {"disk full", 0, ENOSPC, 0, ENOSPC, 1},
      {"rename failed", 0, 0, EXDEV, EXDEV, 0},
  };
  for (const auto& c : kCases) {
    ReplacingFileSystem files;
    files.files[kWorkbook] = {"old workbook", false};
    files.refuseWith = c.refuse;
    files.failWrites = c.failWrites;
    files.failCommit = c.failCommit;

    std::optional<DataSetOutputFailure> failure = save(files);

    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(failure->text, "the workbook d:\\data\\map\\abcari.xlsx cannot be written") << c.what;
    EXPECT_EQ(failure->systemError, c.systemError) << c.what;
    EXPECT_EQ(files.abandoned, c.abandoned) << c.what;
    EXPECT_EQ(files.files.at(kWorkbook).bytes, "old workbook") << c.what;
    EXPECT_EQ(files.files.size(), 1u) << c.what;
    EXPECT_EQ(files.openCount, 0) << c.what;
    EXPECT_EQ(entriesIn(tempRoot), 0) << c.what;
  }
}

TEST_F(WorkbookSaverTest, AMissingWorkingDirectoryIsAFailure) {
  ReplacingFileSystem files;
  std::optional<DataSetOutputFailure> failure = save(files, tempRoot + "/missing");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->text,
            "the workbook d:\\data\\map\\abcari.xlsx cannot be written: no working file in " +
                tempRoot + "/missing");
  EXPECT_EQ(failure->systemError, static_cast<uint32_t>(ENOENT));
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace ari2xls
