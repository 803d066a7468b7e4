/*
 * Checks that saving a workbook either replaces the old file with a whole new archive or leaves it
 * as it was and throws a failure that names the workbook. ReplacingFileSystem plays the host: it
 * opens a separate entry, takes the writes there, and moves the bytes to the real name at the
 * commit or drops them when abandoned. The fixture's save() runs a WorkbookSaver on it and turns
 * the thrown failure into a value, after which the tests look at the files, handles and counters
 * left behind.
 */
#include "workbook/workbook_saver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "hostfs/file_replacement.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::MemoryFileSystem;

const std::string kWorkbook = "d:\\data\\map\\abcari.xlsx";

/// Memory files with whole-file replacement: the new bytes go to the file only at the commit.
class ReplacingFileSystem : public MemoryFileSystem, public FileReplacement {
 public:
  OpenResult openReplacement(std::string_view fullName) override {
    OpenResult result;
    // A refusal comes before any entry or handle exists, so there is nothing to abandon
    // afterwards.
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
    // By now the handle is closed, and a failed commit drops the new bytes itself. Abandoning
    // after it would close the handle twice, which is why the rename case expects no abandonment.
    if (failCommit != 0) {
      files.erase("(replacement)");
      return failCommit;
    }
    // Up to this copy the old file keeps its bytes, so a failure at an earlier step cannot harm
    // it.
    files[replacedName] = files.at("(replacement)");
    files.erase("(replacement)");
    return 0;
  }
  void abandonReplacement(int handle) override {
    close(handle);
    files.erase("(replacement)");
    ++abandoned;
  }

  uint32_t refuseWith = 0;
  uint32_t failCommit = 0;
  std::string replacedName;
  int abandoned = 0;
};

class WorkbookSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BaseNameField base;
    base.assign("abc");
    buildDataSetNames(base, names);
  }

  // Saves the workbook of an empty data set through `files`: the failure, if there is one.
  std::optional<DataSetOutputFailure> save(FileReplacement& files) {
    WorkbookSaver saver(files);
    try {
      saver.tableFileWritten(WrittenTable{names, header, 0.0f, reduced});
    } catch (const DataSetOutputFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  DataSetNames names;
  HeaderWords header;
  ReducedTable reduced;
};

TEST_F(WorkbookSaverTest, WritesAWholeWorkbookThroughTheReplacementInOneWrite) {
  ReplacingFileSystem files;
  files.files[kWorkbook] = {"old workbook", false};

  EXPECT_EQ(save(files), std::nullopt);

  const std::string& bytes = files.files.at(kWorkbook).bytes;
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // The end record of a ZIP archive without a comment is 22 bytes long, so its signature stands
  // exactly that far from the end.
  EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), "PK\x05\x06");
  ASSERT_EQ(files.writes.size(), 1u) << "the whole archive in one write";
  EXPECT_EQ(files.writes[0], bytes);
  EXPECT_EQ(files.replacedName, kWorkbook);
  EXPECT_EQ(files.openCount, 0);
  EXPECT_EQ(files.files.size(), 1u);

  // The same data set gives the same bytes, whenever and however often it is written.
  ReplacingFileSystem again;
  WorkbookSaver saver(again);
  // One saver writes twice here, so anything it keeps from the first save must not change the
  // bytes of the second.
  for (int i = 0; i < 2; ++i) saver.tableFileWritten(WrittenTable{names, header, 0.0f, reduced});
  EXPECT_EQ(again.files.at(kWorkbook).bytes, bytes);
}

TEST_F(WorkbookSaverTest, FailuresNameTheWorkbookAndKeepTheOldOne) {
  // The expected system error is the code of the step that failed; for the size limit, the write
  // itself has to report EFBIG. Only the two failing writes expect an abandonment, since the
  // replacement is still open at that point.
  const struct {
    const char* what;
    uint32_t refuse, failWrites, failCommit;
    std::size_t sizeLimit;
    uint32_t systemError;
    int abandoned;
  } kCases[] = {
      {"refused", EACCES, 0, 0, std::string::npos, EACCES, 0},
      {"disk full", 0, ENOSPC, 0, std::string::npos, ENOSPC, 1},
      {"file-size limit", 0, 0, 0, 4096, EFBIG, 1},
      {"rename failed", 0, 0, EXDEV, std::string::npos, EXDEV, 0},
  };
  for (const auto& c : kCases) {
    ReplacingFileSystem files;
    files.files[kWorkbook] = {"old workbook", false};
    files.refuseWith = c.refuse;
    files.failWrites = c.failWrites;
    files.failCommit = c.failCommit;
    files.sizeLimit = c.sizeLimit;

    std::optional<DataSetOutputFailure> failure = save(files);

    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(failure->text, "the workbook d:\\data\\map\\abcari.xlsx cannot be written") << c.what;
    EXPECT_EQ(failure->systemError, c.systemError) << c.what;
    EXPECT_EQ(files.abandoned, c.abandoned) << c.what;
    EXPECT_EQ(files.files.at(kWorkbook).bytes, "old workbook") << c.what;
    EXPECT_EQ(files.files.size(), 1u) << c.what;
    EXPECT_EQ(files.openCount, 0) << c.what;
  }
}

TEST_F(WorkbookSaverTest, ARefusalWithoutTheSystemsCodeSaysWhy) {
  const struct {
    OpenRefusal refusal;
    const char* reason;
  } kCases[] = {
      {OpenRefusal::kInvalidName, "invalid file name"},
      {OpenRefusal::kInvalidDrive, "no such drive"},
      {OpenRefusal::kOther, "refused"},
  };
  for (const auto& c : kCases) {
    struct Refusing : ReplacingFileSystem {
      OpenResult openReplacement(std::string_view) override {
        OpenResult result;
        // The system's code is left unset, and the failure then carries 0 and ends with words for
        // the refusal. In the cases with a code, the text stops at "cannot be written".
        result.refusal = refusal;
        return result;
      }
      OpenRefusal refusal = OpenRefusal::kNone;
    } files;
    files.refusal = c.refusal;
    std::optional<DataSetOutputFailure> failure = save(files);
    ASSERT_TRUE(failure.has_value()) << c.reason;
    EXPECT_EQ(
        failure->text,
        std::string("the workbook d:\\data\\map\\abcari.xlsx cannot be written: ") + c.reason);
    EXPECT_EQ(failure->systemError, 0u) << c.reason;
    EXPECT_TRUE(files.files.empty()) << c.reason;
  }
}

}  // namespace
}  // namespace ari2xls
