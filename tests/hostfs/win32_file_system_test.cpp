#include "hostfs/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using namespace std::string_literals;
using testing::TempDirectory;

constexpr const char* kCodePage932 = "CP932";

class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.makeDirectories("drive/data/map"); }

  // Drive D is the folder drive/ of the temporary directory.
  DriveMap drives() const {
    DriveMap map;
    map.set('d', dir / "drive");
    return map;
  }

  // Opens `name`, expecting success.
  int openOk(Win32FileSystem& fs, std::string_view name, OpenMode mode = OpenMode::kExisting,
             OpenAccess access = OpenAccess::kReadWrite) {
    OpenResult result = fs.open(name, mode, access);
    EXPECT_EQ(result.refusal, OpenRefusal::kNone) << name << " " << result.systemError;
    EXPECT_GE(result.handle, 0) << name;
    return result.handle;
  }

  // Everything the handle reads to the end of the file, a few bytes at a time.
  static std::string readAll(Win32FileSystem& fs, int handle) {
    std::string bytes;
    char chunk[3];
    for (long n; (n = fs.read(handle, chunk, sizeof chunk)) != 0;) {
      if (n < 0) {
        ADD_FAILURE() << "read failed: " << -n;
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // The host path of `relative` in the data folder d:\data\map\.
  std::string mapPath(const std::string& relative) const {
    return dir / ("drive/data/map/" + relative);
  }

  TempDirectory dir;
  Win32FileSystem files{drives(), kCodePage932};
};

TEST_F(Win32FileSystemTest, WritesCutsAndReadsAFileFoundInAnyLetterCase) {
  int handle = openOk(files, "d:\\data\\map\\abc.ari", OpenMode::kCreateIfMissing);
  ASSERT_EQ(files.write(handle, "hello world", 11), 0u);
  char five[5];
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.ari"), "hello world");

  // Windows finds the name in any case itself; the cut is at the position reached.
  handle = openOk(files, "D:\\DATA\\MAP\\ABC.ARI");
  ASSERT_EQ(files.read(handle, five, sizeof five), 5);
  ASSERT_EQ(files.write(handle, "!", 1), 0u);
  EXPECT_EQ(files.truncateAtPosition(handle), 0u);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.ari"), "hello!");
  EXPECT_EQ(dir.entries("drive/data/map"), std::set<std::string>{"abc.ari"});
  EXPECT_EQ(files.close(handle), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST_F(Win32FileSystemTest, RefusesMissingFilesWithoutCreatingThem) {
  struct Case {
    const char* name;
    OpenMode mode;
    OpenAccess access;
    OpenRefusal refusal;
  };
  const Case cases[] = {
      {"d:\\data\\map\\none.ari", OpenMode::kExisting, OpenAccess::kReadWrite,
       OpenRefusal::kNotFound},
      {"d:\\data\\map\\none.ari", OpenMode::kCreateIfMissing, OpenAccess::kReadOnly,
       OpenRefusal::kNotFound},
      {"d:\\data\\nowhere\\none.ari", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite,
       OpenRefusal::kNotFound},
      {"d:\\data\\map\\bad|name", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite,
       OpenRefusal::kInvalidName},
      // A lead byte of code page 932 with no trail byte converts to no UTF-16 name.
      {"d:\\data\\map\\abc\x83", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite,
       OpenRefusal::kInvalidName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenResult result = files.open(c.name, c.mode, c.access);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.handle, -1);
  }
  EXPECT_TRUE(dir.entries("drive/data/map").empty());
}

TEST_F(Win32FileSystemTest, NamesAreCodePage932TurnedIntoUtf16) {
  // "テスト.ari" in code page 932.
  int handle =
      openOk(files, "d:\\data\\map\\\x83\x65\x83\x58\x83\x67.ari", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir / "drive/data/map") /
                                      L"\u30c6\u30b9\u30c8.ari"));
  EXPECT_EQ(files.hostPath("d:\\data\\map\\\x83\x65\x83\x58\x83\x67.ari"),
            dir / "drive" + "\\data\\map\\\x83\x65\x83\x58\x83\x67.ari");
}

TEST_F(Win32FileSystemTest, ALetterWithoutAMappingIsTheRealDriveOrAnInvalidOne) {
  // Drive letters with no drive behind them are looked for from the end of the alphabet.
  char absent = 0;
  for (char letter = 'y'; letter > 'd' && absent == 0; --letter) {
    wchar_t root[] = {static_cast<wchar_t>(letter - 'a' + 'A'), L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) absent = letter;
  }
  if (absent != 0) {
    std::string name = std::string(1, absent) + ":\\abc.ari";
    EXPECT_EQ(files.open(name, OpenMode::kExisting, OpenAccess::kReadOnly).refusal,
              OpenRefusal::kInvalidDrive);
    EXPECT_EQ(files.hostPath(name), "");
  }
  // With nothing set, drive D is the real drive D as well, never the working folder.
  DriveMap fromNothing;
  fromNothing.addFromEnvironment([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(fromNothing.directoryOf('d'), std::nullopt);
  // The real drive of the temporary folder, reached by its own letter.
  dir.writeFile("real.ari", "real");
  std::string real = std::filesystem::absolute(dir / "real.ari").string();
  std::replace(real.begin(), real.end(), '/', '\\');
  ASSERT_EQ(real.substr(1, 2), ":\\");
  Win32FileSystem unmapped{DriveMap(), kCodePage932};
  int handle = openOk(unmapped, real, OpenMode::kExisting, OpenAccess::kReadOnly);
  EXPECT_EQ(readAll(unmapped, handle), "real");
  EXPECT_EQ(unmapped.close(handle), 0u);
}

// Another handle that writes the file holds it against every other open; readers share it.
TEST_F(Win32FileSystemTest, SharesFilesForReadingOnly) {
  dir.writeFile("drive/data/map/abc.ari", "abc");
  Win32FileSystem other{drives(), kCodePage932};
  const std::string name = "d:\\data\\map\\abc.ari";

  int reader = openOk(files, name, OpenMode::kExisting, OpenAccess::kReadOnly);
  int secondReader = openOk(other, name, OpenMode::kExisting, OpenAccess::kReadOnly);
  OpenResult writer = other.open(name, OpenMode::kExisting, OpenAccess::kReadWrite);
  EXPECT_EQ(writer.refusal, OpenRefusal::kOther);
  EXPECT_EQ(writer.systemError, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(files.close(reader), 0u);
  EXPECT_EQ(other.close(secondReader), 0u);

  int held = openOk(files, name);
  for (OpenAccess access : {OpenAccess::kReadWrite, OpenAccess::kReadOnly}) {
    OpenResult refused = other.open(name, OpenMode::kExisting, access);
    EXPECT_EQ(refused.refusal, OpenRefusal::kOther);
    EXPECT_EQ(refused.systemError, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  }
  // Another program may read it while it lets the writer go on writing, but never write it.
  std::filesystem::path host = mapPath("abc.ari");
  HANDLE reading = CreateFileW(host.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reading, INVALID_HANDLE_VALUE);
  if (reading != INVALID_HANDLE_VALUE) CloseHandle(reading);
  HANDLE writing = CreateFileW(host.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writing, INVALID_HANDLE_VALUE);
  if (writing != INVALID_HANDLE_VALUE) CloseHandle(writing);
  EXPECT_EQ(files.close(held), 0u);
  EXPECT_EQ(other.close(openOk(other, name)), 0u);
}

TEST_F(Win32FileSystemTest, NeverOpensDevicesOrFolders) {
  dir.makeDirectories("drive/data/map/sub.ari");
  // Names that are devices in every folder and with any extension, and names that are not.
  struct Case {
    const char* name;
    bool device;
  };
  const Case cases[] = {
      {"CON", true},       {"nul", true},      {"Nul.txt", true},      {"aux.ari", true},
      {"PRN", true},       {"COM1", true},     {"com9.ari", true},     {"LPT1", true},
      {"lpt9.xlsx", true}, {"con .ari", true}, {"CONOUT$", true},      {"sub.ari", true},
      {"COM10", false},    {"LPT0", false},    {"console.ari", false}, {"nulls", false},
      {"acon.ari", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = "d:\\data\\map\\"s + c.name;
    for (OpenAccess access : {OpenAccess::kReadWrite, OpenAccess::kReadOnly}) {
      OpenResult result = files.open(name, OpenMode::kCreateIfMissing, access);
      if (c.device) {
        EXPECT_EQ(result.refusal, OpenRefusal::kAccessDenied);
      } else if (access == OpenAccess::kReadWrite) {
        EXPECT_EQ(result.refusal, OpenRefusal::kNone);
        if (result.handle >= 0) {
          EXPECT_EQ(files.close(result.handle), 0u);
        }
      }
    }
  }
  // A device as a folder on the way, and the data folder itself.
  for (const char* name : {"d:\\data\\nul\\abc.ari", "d:\\data\\map\\"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.open(name, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite).refusal,
              OpenRefusal::kAccessDenied);
  }
  EXPECT_EQ(
      dir.entries("drive/data/map"),
      (std::set<std::string>{"COM10", "LPT0", "acon.ari", "console.ari", "nulls", "sub.ari"}));
}

// However a name leads to a file the data set has read, the file is not written; the next data
// set may write it.
TEST_F(Win32FileSystemTest, RefusesWritingTheDataSetsOwnInputs) {
  dir.writeFile("drive/data/map/abc.ari", "abc");
  std::filesystem::path other = mapPath("other.ari");
  ASSERT_TRUE(
      CreateHardLinkW(other.c_str(), std::filesystem::path(mapPath("abc.ari")).c_str(), nullptr));
  files.startDataSet(DataSetPlace{});
  int handle = openOk(files, "d:\\data\\map\\abc.ari", OpenMode::kExisting, OpenAccess::kReadOnly);
  EXPECT_EQ(readAll(files, handle), "abc");
  EXPECT_EQ(files.close(handle), 0u);

  for (const char* name :
       {"d:\\data\\map\\abc.ari", "d:\\data\\map\\ABC.ARI", "d:\\data\\map\\other.ari"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.open(name, OpenMode::kExisting, OpenAccess::kReadWrite).refusal,
              OpenRefusal::kAccessDenied);
    EXPECT_EQ(files.setModificationTime(name, 0), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(files.close(openOk(files, "d:\\data\\map\\other.ari", OpenMode::kExisting,
                               OpenAccess::kReadOnly)),
            0u);

  files.startDataSet(DataSetPlace{});
  EXPECT_EQ(files.close(openOk(files, "d:\\data\\map\\other.ari")), 0u);
}

// A link in the drive's folder that leads out of it may be read through, never written through,
// and nothing is created through it; the data folder itself may lie anywhere.
TEST_F(Win32FileSystemTest, RefusesWritingThroughLinksThatLeadOutOfTheDrive) {
  dir.writeFile("outside.ari", "outside");
  dir.makeDirectories("outside-folder");
  std::error_code error;
  std::filesystem::create_symlink(dir / "outside.ari", mapPath("out.ari"), error);
  if (!error) {
    std::filesystem::create_directory_symlink(dir / "outside-folder", mapPath("out"), error);
  }
  if (error) {
    // Wine has no CreateSymbolicLinkW; links made on its host, which it follows, are shown by
    // the end-to-end tests of the drive boundary.
    GTEST_SKIP() << "no symbolic links can be made here: " << error.message();
  }

  EXPECT_EQ(
      files.open("d:\\data\\map\\out.ari", OpenMode::kExisting, OpenAccess::kReadWrite).refusal,
      OpenRefusal::kAccessDenied);
  int handle = openOk(files, "d:\\data\\map\\out.ari", OpenMode::kExisting, OpenAccess::kReadOnly);
  EXPECT_EQ(readAll(files, handle), "outside");
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(
      files.open("d:\\data\\map\\out\\new.ari", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite)
          .refusal,
      OpenRefusal::kAccessDenied);
  EXPECT_EQ(files.openReplacement("d:\\data\\map\\out\\new.xlsx").refusal,
            OpenRefusal::kAccessDenied);
  EXPECT_EQ(files.setModificationTime("d:\\data\\map\\out.ari", 0),
            static_cast<uint32_t>(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(dir.entries("outside-folder").empty());
  EXPECT_EQ(dir.readFile("outside.ari"), "outside");

  // A data folder given elsewhere is the root its names are kept beneath.
  DataSetPlace place;
  place.dataDirectory = dir / "outside-folder";
  files.startDataSet(place);
  EXPECT_EQ(files.close(openOk(files, "d:\\data\\map\\new.ari", OpenMode::kCreateIfMissing)), 0u);
  EXPECT_EQ(dir.entries("outside-folder"), std::set<std::string>{"new.ari"});
}

TEST_F(Win32FileSystemTest, ReplacesAFileWholeOrNotAtAll) {
  dir.writeFile("drive/data/map/abc.xlsx", "old");
  const std::string name = "d:\\data\\map\\abc.xlsx";

  // Until the commit the old file is what the name shows; the new one is hidden beside it.
  OpenResult replacement = files.openReplacement(name);
  ASSERT_EQ(replacement.refusal, OpenRefusal::kNone);
  ASSERT_EQ(files.writeReplacement(replacement.handle, "new contents", 12), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.xlsx"), "old");
  std::set<std::string> during = dir.entries("drive/data/map");
  ASSERT_EQ(during.size(), 2u);
  std::string hidden = *during.begin();
  EXPECT_EQ(hidden.rfind(".abc.xlsx.", 0), 0u) << hidden;
  DWORD attributes = GetFileAttributesW(std::filesystem::path(mapPath(hidden)).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_EQ(files.commitReplacement(replacement.handle), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.xlsx"), "new contents");
  EXPECT_EQ(dir.entries("drive/data/map"), std::set<std::string>{"abc.xlsx"});
  attributes = GetFileAttributesW(std::filesystem::path(mapPath("abc.xlsx")).c_str());
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);

  // An abandoned one leaves the old file as it was, and nothing beside it.
  replacement = files.openReplacement(name);
  ASSERT_EQ(replacement.refusal, OpenRefusal::kNone);
  ASSERT_EQ(files.writeReplacement(replacement.handle, "lost", 4), 0u);
  files.abandonReplacement(replacement.handle);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.xlsx"), "new contents");
  EXPECT_EQ(dir.entries("drive/data/map"), std::set<std::string>{"abc.xlsx"});

  // A file another program holds is not replaced: the commit fails and removes the new one.
  replacement = files.openReplacement(name);
  ASSERT_EQ(replacement.refusal, OpenRefusal::kNone);
  int held = openOk(files, name);
  EXPECT_NE(files.commitReplacement(replacement.handle), 0u);
  EXPECT_EQ(files.close(held), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abc.xlsx"), "new contents");
  EXPECT_EQ(dir.entries("drive/data/map"), std::set<std::string>{"abc.xlsx"});

  // A new file appears by the commit.
  replacement = files.openReplacement("d:\\data\\map\\def.xlsx");
  ASSERT_EQ(replacement.refusal, OpenRefusal::kNone);
  ASSERT_EQ(files.commitReplacement(replacement.handle), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/def.xlsx"), "");
}

TEST_F(Win32FileSystemTest, RefusesReplacingFoldersReadOnlyFilesAndDevices) {
  dir.makeDirectories("drive/data/map/sub.xlsx");
  dir.writeFile("drive/data/map/kept.xlsx", "kept");
  ASSERT_TRUE(SetFileAttributesW(std::filesystem::path(mapPath("kept.xlsx")).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* name;
    OpenRefusal refusal;
    uint32_t error;
  };
  const Case cases[] = {
      {"d:\\data\\map\\sub.xlsx", OpenRefusal::kAccessDenied, ERROR_ACCESS_DENIED},
      {"d:\\data\\map\\kept.xlsx", OpenRefusal::kAccessDenied, ERROR_ACCESS_DENIED},
      {"d:\\data\\map\\con.xlsx", OpenRefusal::kAccessDenied, 0},
      {"d:\\data\\map\\", OpenRefusal::kInvalidName, 0},
      {"d:\\data\\none\\abc.xlsx", OpenRefusal::kNotFound, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenResult result = files.openReplacement(c.name);
    EXPECT_EQ(result.refusal, c.refusal);
    if (c.error != 0) {
      EXPECT_EQ(result.systemError, c.error);
    }
  }
  EXPECT_EQ(dir.entries("drive/data/map"), (std::set<std::string>{"kept.xlsx", "sub.xlsx"}));
  SetFileAttributesW(std::filesystem::path(mapPath("kept.xlsx")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FileSystemTest, ModificationTimesAreTheFilesLastWriteTimes) {
  dir.writeFile("drive/data/map/abc.ari", "abc");
  const std::string name = "d:\\data\\map\\abc.ari";
  // 2020-01-02 03:04:05.1234567 UTC, to the 100 ns a Windows file time counts.
  const int64_t time = 1577934245123456700;
  EXPECT_FALSE(files.isMissing(name));
  EXPECT_EQ(files.setModificationTime(name, time), 0u);
  EXPECT_EQ(files.modificationTime("D:\\DATA\\MAP\\ABC.ARI"), time);
  EXPECT_EQ(files.setModificationTime(name, 0), 0u);
  EXPECT_EQ(files.modificationTime(name), 0);

  struct Missing {
    const char* name;
    DWORD error;
  };
  for (const Missing& missing : {Missing{"d:\\data\\map\\none.ari", ERROR_FILE_NOT_FOUND},
                                 Missing{"d:\\data\\none\\abc.ari", ERROR_PATH_NOT_FOUND}}) {
    SCOPED_TRACE(missing.name);
    EXPECT_TRUE(files.isMissing(missing.name));
    EXPECT_EQ(files.modificationTime(missing.name), std::nullopt);
    EXPECT_EQ(files.setModificationTime(missing.name, time), static_cast<uint32_t>(missing.error));
  }
  EXPECT_FALSE(files.isMissing("d:\\data\\map\\bad|name"));
}

}  // namespace
}  // namespace ari2xls
