#include "hostfs/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostfs/data_set_place.h"
#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/failure_of.h"
#include "support/fake_console.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using namespace std::string_literals;
using testing::TempDirectory;

constexpr const char* kAscii = "ANSI_X3.4-1968";

// The number of descriptors this process has open.
int openDescriptorCount() {
  int count = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (readdir(fds) != nullptr) ++count;
    closedir(fds);
  }
  return count;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Drive D is the temporary directory; no other drive is mapped.
  DriveMap drives() const {
    DriveMap map;
    map.set('d', dir.path());
    return map;
  }

  // Opens `name`, expecting success.
  int openOk(PosixFileSystem& fs, std::string_view name, OpenMode mode = OpenMode::kExisting,
             OpenAccess access = OpenAccess::kReadWrite) {
    OpenResult result = fs.open(name, mode, access);
    EXPECT_EQ(result.refusal, OpenRefusal::kNone) << name;
    EXPECT_GE(result.handle, 0) << name;
    return result.handle;
  }
  int openOk(std::string_view name, OpenMode mode = OpenMode::kExisting,
             OpenAccess access = OpenAccess::kReadWrite) {
    return openOk(files, name, mode, access);
  }

  // Everything the handle of `fs` reads to the end of the file, a few bytes at a time.
  std::string readAll(PosixFileSystem& fs, int handle) {
    std::string bytes;
    char chunk[3];
    for (long n; (n = fs.read(handle, chunk, sizeof chunk)) != 0;) {
      if (n < 0) {
        ADD_FAILURE() << "read failed: " << std::strerror(static_cast<int>(-n));
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  std::string readAll(int handle) { return readAll(files, handle); }

  // The bytes of the file `name` as opened by the adapter.
  std::string contentOf(PosixFileSystem& fs, std::string_view name) {
    int handle = openOk(fs, name, OpenMode::kExisting, OpenAccess::kReadOnly);
    if (handle < 0) return "<not opened>";
    std::string bytes = readAll(fs, handle);
    EXPECT_EQ(fs.close(handle), 0u);
    return bytes;
  }
  std::string contentOf(std::string_view name) { return contentOf(files, name); }

  TempDirectory dir;
  PosixFileSystem files{drives(), kAscii};
};

TEST_F(PosixFileSystemTest, FullPathNameKeepsFullNamesAndPutsOthersOnDriveD) {
  EXPECT_EQ(files.fullPathName("D:\\Data\\map\\ABC.ari"), "D:\\Data\\map\\ABC.ari");
  EXPECT_EQ(files.fullPathName("d:\\data\\map\\abc.ari\0\0\0"s), "d:\\data\\map\\abc.ari");
  EXPECT_EQ(files.fullPathName("abc.ari"), "d:\\abc.ari");
}

TEST_F(PosixFileSystemTest, OpensAFileByItsExactNameAndReadsItToTheEnd) {
  dir.makeDirectories("data/map");
  dir.writeFile("data/map/abc.ari", "1 2 3\r\n4 5 6\r\n");
  int handle = openOk("d:\\data\\map\\abc.ari");
  EXPECT_EQ(readAll(handle), "1 2 3\r\n4 5 6\r\n");
  char byte;
  EXPECT_EQ(files.read(handle, &byte, 1), 0);
  EXPECT_EQ(files.close(handle), 0u);
}

TEST_F(PosixFileSystemTest, ExactBytesWinOverACaseInsensitiveMatch) {
  dir.writeFile("abc.ari", "exact");
  dir.writeFile("ABC.ARI", "upper");
  EXPECT_EQ(contentOf("d:\\abc.ari"), "exact");
  EXPECT_EQ(contentOf("d:\\ABC.ARI"), "upper");
  // No exact entry: of the two matches, "ABC.ARI" comes first in byte order.
  EXPECT_EQ(contentOf("d:\\Abc.Ari"), "upper");
}

TEST_F(PosixFileSystemTest, EveryComponentIsFoundIgnoringAsciiCaseFirstInByteOrderWinning) {
  dir.makeDirectories("DATA/Map");
  dir.writeFile("DATA/Map/aBC.ari", "aBC");
  dir.writeFile("DATA/Map/Abc.ari", "Abc");
  dir.writeFile("DATA/Map/abC.ari", "abC");
  EXPECT_EQ(contentOf("d:\\data\\map\\abc.ari"), "Abc");
  EXPECT_EQ(contentOf("d:\\data\\MAP\\ABC.ARI"), "Abc");
  // Opening with creation finds the existing file instead of making another. (A new data set,
  // since the file has been read and so is an input of this one.)
  files.startDataSet({});
  int handle = openOk("d:\\data\\map\\ABC.ARI", OpenMode::kCreateIfMissing);
  EXPECT_EQ(readAll(handle), "Abc");
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.entries("DATA/Map"), (std::set<std::string>{"aBC.ari", "Abc.ari", "abC.ari"}));
}

TEST_F(PosixFileSystemTest, CreatedFileTakesTheNameExactlyAsGiven) {
  dir.makeDirectories("Data");
  int handle = openOk("d:\\DATA\\AbC.aRi", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"Data"});
  EXPECT_EQ(dir.entries("Data"), std::set<std::string>{"AbC.aRi"});
  EXPECT_EQ(dir.readFile("Data/AbC.aRi"), "");
}

TEST_F(PosixFileSystemTest, NulByteEndsTheName) {
  dir.writeFile("abc.ari", "abc");
  EXPECT_EQ(contentOf("d:\\abc.ari\0*?<|\x01"s), "abc");
  int handle = openOk("d:\\new.se\0tail"s, OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"abc.ari", "new.se"}));
}

struct RefusalCase {
  const char* what;
  std::string name;
  OpenMode mode;
  OpenRefusal refusal;
  int systemError = 0;
};

TEST_F(PosixFileSystemTest, RefusesOpensForTheirReasons) {
  dir.makeDirectories("data/map");
  dir.writeFile("plain.txt", "x");
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  constexpr auto kOld = OpenMode::kExisting;
  constexpr auto kNew = OpenMode::kCreateIfMissing;
  const RefusalCase cases[] = {
      {"missing file", "d:\\data\\map\\abc.ari", kOld, OpenRefusal::kNotFound},
      {"missing directory", "d:\\data\\nomap\\abc.se", kNew, OpenRefusal::kNotFound},
      {"file used as a directory", "d:\\plain.txt\\abc", kNew, OpenRefusal::kNotFound},
      {"file named with a trailing backslash", "d:\\plain.txt\\", kOld, OpenRefusal::kNotFound},
      {"directory", "d:\\data\\map", kOld, OpenRefusal::kAccessDenied},
      {"directory with creation", "d:\\data\\map", kNew, OpenRefusal::kAccessDenied},
      {"directory by trailing backslash", "d:\\data\\", kNew, OpenRefusal::kAccessDenied},
      {"drive root", "d:\\", kOld, OpenRefusal::kAccessDenied},
      {"unmapped drive", "e:\\data\\map\\abc.ari", kNew, OpenRefusal::kInvalidDrive},
      {"no drive", "data\\map\\abc.ari", kNew, OpenRefusal::kInvalidName},
      {"component too long", "d:\\" + std::string(300, 'a'), kNew, OpenRefusal::kInvalidName},
      {"path too long", "d:\\" + std::string(5000, 'a'), kNew, OpenRefusal::kInvalidName},
      {"wildcard", "d:\\data\\map\\*.ari", kNew, OpenRefusal::kInvalidName},
      {"tab", "d:\\data\\map\\a\tb.ari", kNew, OpenRefusal::kInvalidName},
      {"symbolic link loop", "d:\\loop", kOld, OpenRefusal::kOther, ELOOP},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (OpenAccess access : {OpenAccess::kReadWrite, OpenAccess::kReadOnly}) {
      OpenResult result = files.open(c.name, c.mode, access);
      EXPECT_EQ(result.refusal, c.refusal);
      EXPECT_EQ(result.systemError, static_cast<uint32_t>(c.systemError));
      EXPECT_EQ(result.handle, -1);
    }
  }
  // Nothing was created by any refused open.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"data", "loop", "plain.txt"}));
  EXPECT_EQ(dir.entries("data/map"), std::set<std::string>{});
}

TEST_F(PosixFileSystemTest, EveryForbiddenCharacterMakesAnInvalidName) {
  std::string forbidden = "<>:\"/|?*";
  for (int b = 0x01; b <= 0x1F; ++b) forbidden += static_cast<char>(b);
  for (char c : forbidden) {
    std::string name = "d:\\a"s + c + "b.ari";
    SCOPED_TRACE(::testing::PrintToString(name));
    OpenResult result = files.open(name, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    EXPECT_EQ(result.refusal, OpenRefusal::kInvalidName);
  }
  EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

TEST_F(PosixFileSystemTest, NoDescriptorLeftIsTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to check calls";
#endif
  dir.writeFile("abc.ari", "abc");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor becomes the limit, so the next open finds none free.
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  OpenResult result = files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(result.refusal, OpenRefusal::kTooManyFiles);
  EXPECT_EQ(result.systemError, 0u);
}

TEST_F(PosixFileSystemTest, WriteProtectedFileIsAccessDeniedForWritingOnly) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write a file of mode 0444, so no EACCES can be seen";
  }
  dir.writeFile("abc.ari", "abc");
  ASSERT_EQ(chmod((dir / "abc.ari").c_str(), 0444), 0);
  dir.makeDirectories("locked");
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);

  OpenResult denied = files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite);
  EXPECT_EQ(denied.refusal, OpenRefusal::kAccessDenied);
  EXPECT_EQ(denied.systemError, 0u);
  EXPECT_EQ(contentOf("d:\\abc.ari"), "abc");

  OpenResult notCreated =
      files.open("d:\\locked\\new.xls", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
  EXPECT_EQ(notCreated.refusal, OpenRefusal::kAccessDenied);
}

TEST_F(PosixFileSystemTest, OpeningWithCreationKeepsOldContentUntilItIsCut) {
  dir.writeFile("abcari.xls", "old content that is longer\r\n");
  int handle = openOk("d:\\abcari.xls", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("abcari.xls"), "old content that is longer\r\n");

  handle = openOk("d:\\abcari.xls", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.write(handle, "new\r\n", 5), 0u);
  EXPECT_EQ(files.truncateAtPosition(handle), 0u);
  EXPECT_EQ(files.write(handle, "more\r\n", 6), 0u);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("abcari.xls"), "new\r\nmore\r\n");
}

TEST_F(PosixFileSystemTest, WritesLargeBuffersWhole) {
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  int handle = openOk("d:\\big.xls", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.write(handle, bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("big.xls"), bytes);
}

TEST_F(PosixFileSystemTest, FailedCallsReturnTheirErrno) {
  dir.writeFile("abc.ari", "abc");
  int readOnly = openOk("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadOnly);
  EXPECT_EQ(files.write(readOnly, "x", 1), static_cast<uint32_t>(EBADF));
  EXPECT_NE(files.truncateAtPosition(readOnly), 0u);
  EXPECT_EQ(files.close(readOnly), 0u);
  EXPECT_EQ(dir.readFile("abc.ari"), "abc");

  int closed = readOnly;
  char byte;
  EXPECT_EQ(files.read(closed, &byte, 1), -static_cast<long>(EBADF));
  EXPECT_EQ(files.write(closed, "x", 1), static_cast<uint32_t>(EBADF));
  EXPECT_EQ(files.truncateAtPosition(closed), static_cast<uint32_t>(EBADF));
  EXPECT_EQ(files.close(closed), static_cast<uint32_t>(EBADF));
}

TEST_F(PosixFileSystemTest, HandlesAreClosedOnExec) {
  dir.writeFile("abc.ari", "abc");
  int handle = openOk("d:\\abc.ari");
  EXPECT_NE(fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(files.close(handle), 0u);
}

// Sharing for reading only: a second open conflicts unless both only read. Open-file-description
// locks conflict between two opens even within one process.
TEST_F(PosixFileSystemTest, FileIsSharedForReadingOnly) {
  struct Case {
    OpenAccess first;
    OpenAccess second;
    bool allowed;
  };
  constexpr auto kRw = OpenAccess::kReadWrite;
  constexpr auto kRo = OpenAccess::kReadOnly;
  const Case cases[] = {
      {kRw, kRw, false},
      {kRw, kRo, false},
      {kRo, kRw, false},
      {kRo, kRo, true},
  };
  dir.writeFile("abcari.xls", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first read-only " << (c.first == kRo)
                                      << ", second read-only " << (c.second == kRo));
    int held = openOk("d:\\abcari.xls", OpenMode::kCreateIfMissing, c.first);
    int descriptors = openDescriptorCount();
    OpenResult second = files.open("d:\\abcari.xls", OpenMode::kCreateIfMissing, c.second);
    if (c.allowed) {
      EXPECT_EQ(second.refusal, OpenRefusal::kNone);
      EXPECT_EQ(files.close(second.handle), 0u);
    } else {
      EXPECT_EQ(second.refusal, OpenRefusal::kOther);
      EXPECT_TRUE(second.systemError == EAGAIN || second.systemError == EACCES)
          << second.systemError;
      EXPECT_EQ(second.handle, -1);
      // The refused open released its descriptor.
      EXPECT_EQ(openDescriptorCount(), descriptors);
    }
    EXPECT_EQ(files.close(held), 0u);
    // Closing releases the lock.
    EXPECT_EQ(files.close(openOk("d:\\abcari.xls", OpenMode::kExisting, kRw)), 0u);
  }
  EXPECT_EQ(dir.readFile("abcari.xls"), "old");
}

TEST_F(PosixFileSystemTest, FileUnitReportsAHeldFileAsAnOpenFailureAndADirectoryAsDenied) {
  dir.makeDirectories("data/map/abc.se");
  dir.writeFile("data/map/abcari.xls", "held");
  int held = openOk("d:\\data\\map\\abcari.xls");
  testing::FakeConsole console;
  UnitTable units(files, console);
  auto openFailure = [&](int unit, std::string_view name) {
    return testing::failureOf([&] { units.openUnit(unit, name, OpenStatus::kUnknown); });
  };

  FatalIoError heldError = openFailure(kTableUnit, "d:\\data\\map\\abcari.xls   ");
  EXPECT_EQ(heldError.number, kOpenFailure);
  EXPECT_TRUE(heldError.systemError == EAGAIN || heldError.systemError == EACCES);
  EXPECT_EQ(heldError.fileName, "d:\\data\\map\\abcari.xls");

  FatalIoError directoryError = openFailure(kCompanionUnit, "d:\\data\\map\\abc.se");
  EXPECT_EQ(directoryError.number, kPermissionDenied);
  EXPECT_EQ(files.close(held), 0u);
}

TEST_F(PosixFileSystemTest, FilesReadAreNotWrittenUntilTheNextDataSet) {
  dir.writeFile("abc.ari", "raw");
  ASSERT_EQ(symlink("abc.ari", (dir / "abcari.xls").c_str()), 0);
  ASSERT_EQ(link((dir / "abc.ari").c_str(), (dir / "hard.xls").c_str()), 0);
  files.startDataSet({});
  // Opened but not yet read: the file is no input yet.
  int handle = openOk("d:\\abcari.xls", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(contentOf("d:\\abc.ari"), "raw");
  for (const char* name : {"d:\\abc.ari", "d:\\abcari.xls", "d:\\hard.xls", "d:\\ABCARI.XLS"}) {
    SCOPED_TRACE(name);
    OpenResult result = files.open(name, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    EXPECT_EQ(result.refusal, OpenRefusal::kAccessDenied);
    EXPECT_EQ(result.handle, -1);
    EXPECT_EQ(contentOf(name), "raw") << "read-only opens go on";
  }
  files.startDataSet({});
  handle = openOk("d:\\abcari.xls", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("abc.ari"), "raw");
}

// The second reading of a file the data set has read: its open for writing is refused, and the
// read-only retry reads it, with whatever has become of the name since its first open: a file
// put in its place is no input and is written, a removed one is not found, and a FIFO that has
// taken its place is never waited on.
TEST_F(PosixFileSystemTest, ASecondOpenOfAnInputFindsWhatTheNameLeadsToNow) {
  struct Case {
    const char* what;
    std::function<void(TempDirectory&)> change;
    OpenRefusal forWriting;
    const char* readOnly;  ///< what the read-only retry reads; null where it is not made
  };
  const Case cases[] = {
      {"unchanged", [](TempDirectory&) {}, OpenRefusal::kAccessDenied, "raw"},
      {"replaced",
       [](TempDirectory& d) {
         d.writeFile("other", "new");
         ASSERT_EQ(std::rename((d / "other").c_str(), (d / "abc.ari").c_str()), 0);
       },
       OpenRefusal::kNone, nullptr},
      {"removed", [](TempDirectory& d) { ASSERT_EQ(unlink((d / "abc.ari").c_str()), 0); },
       OpenRefusal::kNotFound, nullptr},
      {"a FIFO in its place",
       [](TempDirectory& d) {
         ASSERT_EQ(unlink((d / "abc.ari").c_str()), 0);
         ASSERT_EQ(mkfifo((d / "abc.ari").c_str(), 0644), 0);
       },
       OpenRefusal::kAccessDenied, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir / "abc.ari").c_str());
    dir.writeFile("abc.ari", "raw");
    files.startDataSet({});
    int handle = openOk("d:\\abc.ari");
    EXPECT_EQ(readAll(handle), "raw");
    EXPECT_EQ(files.close(handle), 0u);
    // The drive's directory stays open.
    const int descriptors = openDescriptorCount();
    c.change(dir);
    OpenResult result = files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite);
    EXPECT_EQ(result.refusal, c.forWriting);
    if (result.refusal == OpenRefusal::kNone) {
      EXPECT_EQ(readAll(result.handle), "new");
      EXPECT_EQ(files.close(result.handle), 0u);
    }
    if (c.readOnly != nullptr) {
      handle = openOk("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadOnly);
      EXPECT_EQ(readAll(handle), c.readOnly);
      EXPECT_EQ(files.close(handle), 0u);
    }
    EXPECT_EQ(openDescriptorCount(), descriptors) << "every descriptor closed";
  }
  // A refused open that no retry follows leaves nothing open once the next open comes, or the
  // next data set.
  unlink((dir / "abc.ari").c_str());
  dir.writeFile("abc.ari", "raw");
  dir.writeFile("abc.se", "companion");
  const int descriptors = openDescriptorCount();
  for (bool nextDataSet : {false, true}) {
    SCOPED_TRACE(nextDataSet ? "next data set" : "another open");
    int handle = openOk("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadOnly);
    EXPECT_EQ(readAll(handle), "raw");
    EXPECT_EQ(files.close(handle), 0u);
    EXPECT_EQ(files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite).refusal,
              OpenRefusal::kAccessDenied);
    if (nextDataSet) {
      files.startDataSet({});
    } else {
      EXPECT_EQ(contentOf("d:\\abc.se"), "companion");
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
  }
}

// The look of a front end that asks whether a file is missing stands for the open that follows:
// what the open finds is what it opened all the same. A FIFO that has taken the file's place is
// refused for writing, and its read-only retry does not wait for a writer.
TEST_F(PosixFileSystemTest, TheLookOfIsMissingStandsForTheNextOpen) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "a FIFO in its place" : "the file looked at");
    unlink((dir / "abc.se").c_str());
    dir.writeFile("abc.se", "companion");
    files.startDataSet({});
    EXPECT_FALSE(files.isMissing("d:\\abc.se"));
    if (replaced) {
      ASSERT_EQ(unlink((dir / "abc.se").c_str()), 0);
      ASSERT_EQ(mkfifo((dir / "abc.se").c_str(), 0644), 0);
    }
    OpenResult result =
        files.open("d:\\abc.se", OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    if (!replaced) {
      ASSERT_EQ(result.refusal, OpenRefusal::kNone);
      EXPECT_EQ(readAll(result.handle), "companion");
      EXPECT_EQ(files.close(result.handle), 0u);
      continue;
    }
    EXPECT_EQ(result.refusal, OpenRefusal::kAccessDenied);
    EXPECT_EQ(contentOf("d:\\abc.se"), "") << "opened at once, no writer";
  }
}

// A file the data set makes is opened without a look at it; read through that very handle, it is
// an input all the same, under any of its names.
TEST_F(PosixFileSystemTest, AFileMadeAndThenReadIsAnInputOfTheDataSet) {
  files.startDataSet({});
  int handle = openOk("d:\\made.xls", OpenMode::kCreateIfMissing);
  ASSERT_EQ(files.write(handle, "made", 4), 0u);
  char byte;
  EXPECT_EQ(files.read(handle, &byte, 1), 0) << "at its end";
  EXPECT_EQ(files.close(handle), 0u);
  ASSERT_EQ(link((dir / "made.xls").c_str(), (dir / "twin.xls").c_str()), 0);
  for (const char* name : {"d:\\made.xls", "d:\\twin.xls"}) {
    SCOPED_TRACE(name);
    OpenResult result = files.open(name, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    EXPECT_EQ(result.refusal, OpenRefusal::kAccessDenied);
  }
  EXPECT_EQ(dir.readFile("made.xls"), "made");
}

// A name is converted once in a data set and kept for it; the next data set resolves it afresh,
// at its own place: its own data directory, and its own exact entry.
TEST_F(PosixFileSystemTest, ANameKeptInOneDataSetResolvesAfreshInTheNext) {
  dir.makeDirectories("a");
  dir.makeDirectories("b");
  dir.makeDirectories("data/map");
  dir.writeFile("a/abc.ari", "in a");
  dir.writeFile("b/abc.ari", "in b");
  dir.writeFile("b/Abc.Ari", "exactly");
  dir.writeFile("data/map/abc.ari", "on d");
  const std::string name = "d:\\data\\map\\abc.ari";
  DataSetPlace inA{dir / "a", "", ""};
  DataSetPlace inB{dir / "b", "", ""};
  DataSetPlace exactInB{dir / "b", name, "Abc.Ari"};
  files.startDataSet(inA);
  EXPECT_EQ(contentOf(name), "in a");
  EXPECT_EQ(contentOf(name), "in a");
  files.startDataSet(inB);
  EXPECT_EQ(contentOf(name), "in b");
  files.startDataSet(exactInB);
  EXPECT_EQ(contentOf(name), "exactly");
  files.startDataSet({});
  EXPECT_EQ(contentOf(name), "on d");
  // A name that differs from the last data set's only in its last component resolves at this
  // data set's place as well.
  dir.writeFile("a/xyz.ari", "xyz in a");
  dir.writeFile("data/map/xyz.ari", "xyz on d");
  files.startDataSet(inA);
  EXPECT_EQ(contentOf("d:\\data\\map\\xyz.ari"), "xyz in a");
  files.startDataSet({});
  EXPECT_EQ(contentOf(name), "on d");
  files.startDataSet(inA);
  EXPECT_EQ(contentOf("d:\\data\\map\\XYZ.ARI"), "xyz in a");
  // A folder put in the place of the data directory between two data sets is the one used.
  std::filesystem::rename(dir / "a", dir / "old-a");
  dir.makeDirectories("a");
  dir.writeFile("a/abc.ari", "new a");
  files.startDataSet(inA);
  EXPECT_EQ(contentOf(name), "new a");
}

// The read-only retry of an open for writing that was refused goes by that open's look of the
// file; an open of any other name looks at its own: a FIFO without a writer is still opened
// without waiting for one right after a refused open of a regular file.
TEST_F(PosixFileSystemTest, OnlyTheRetryOfARefusedOpenGoesByItsLook) {
  dir.writeFile("abc.ari", "raw");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  files.startDataSet({});
  EXPECT_EQ(contentOf("d:\\abc.ari"), "raw");
  // Should the FIFO's open wait for a writer after all, this one comes after a while and writes.
  std::timed_mutex done;
  done.lock();
  std::thread writer([&] {
    if (done.try_lock_for(std::chrono::seconds(2))) return;
    int fd = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "late", 4), 4);
      ::close(fd);
    }
  });
  OpenResult refusedOpen = files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite);
  EXPECT_EQ(refusedOpen.refusal, OpenRefusal::kAccessDenied) << "an input is not written";
  EXPECT_EQ(contentOf("d:\\fifo"), "") << "opened at once, and no writer yet";
  refusedOpen = files.open("d:\\abc.ari", OpenMode::kExisting, OpenAccess::kReadWrite);
  EXPECT_EQ(refusedOpen.refusal, OpenRefusal::kAccessDenied);
  EXPECT_EQ(contentOf("d:\\abc.ari"), "raw") << "the retry itself";
  done.unlock();
  writer.join();
}

// A missing file is created, regular and empty, and a link of that name that leads to a missing
// file beneath the drive creates that file, as the open has always done.
TEST_F(PosixFileSystemTest, AMissingFileIsCreatedAndALinkToAMissingOneFollowed) {
  ASSERT_EQ(symlink("made.xls", (dir / "link.xls").c_str()), 0);
  files.startDataSet({});
  for (const char* name : {"d:\\new.xls", "d:\\link.xls"}) {
    SCOPED_TRACE(name);
    int handle = openOk(name, OpenMode::kCreateIfMissing);
    EXPECT_EQ(files.write(handle, "rows", 4), 0u);
    EXPECT_EQ(files.close(handle), 0u);
  }
  EXPECT_EQ(dir.readFile("new.xls"), "rows");
  EXPECT_EQ(dir.readFile("made.xls"), "rows");
  struct stat status;
  ASSERT_EQ(lstat((dir / "link.xls").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays";
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesAreWrittenAndNoDeviceIsOpened) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "device").c_str()), 0);
  dir.makeDirectories("directory");
  int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir / "socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* name;
    OpenRefusal readWrite;
    OpenRefusal readOnly;
    uint32_t readOnlyError;
  };
  const Case cases[] = {
      {"d:\\fifo", OpenRefusal::kAccessDenied, OpenRefusal::kNone, 0},
      {"d:\\device", OpenRefusal::kAccessDenied, OpenRefusal::kAccessDenied, 0},
      {"d:\\directory", OpenRefusal::kAccessDenied, OpenRefusal::kAccessDenied, 0},
      {"d:\\socket", OpenRefusal::kAccessDenied, OpenRefusal::kOther, ENXIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (OpenMode mode : {OpenMode::kExisting, OpenMode::kCreateIfMissing}) {
      OpenResult result = files.open(c.name, mode, OpenAccess::kReadWrite);
      EXPECT_EQ(result.refusal, c.readWrite);
      result = files.open(c.name, mode, OpenAccess::kReadOnly);
      EXPECT_EQ(result.refusal, c.readOnly);
      EXPECT_EQ(result.systemError, c.readOnlyError);
      if (result.refusal != OpenRefusal::kNone) continue;
      // A FIFO without a writer is opened at once and ends at once.
      char byte;
      EXPECT_EQ(files.read(result.handle, &byte, 1), 0);
      EXPECT_EQ(files.close(result.handle), 0u);
    }
  }
  ::close(socketFd);
}

TEST_F(PosixFileSystemTest, FifoIsReadToTheEndOfItsWriter) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // The test holds the FIFO open for writing, as a slow writer would.
  int writer = ::open((dir / "fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "ab", 2), 2);
  OpenResult result = files.open("d:\\fifo", OpenMode::kExisting, OpenAccess::kReadOnly);
  ASSERT_EQ(result.refusal, OpenRefusal::kNone);
  char buffer[8];
  EXPECT_EQ(files.read(result.handle, buffer, sizeof buffer), 2);
  std::thread late([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(writer, "c", 1), 1);
  });
  // The read waits for the writer's next bytes instead of taking the empty FIFO for its end.
  EXPECT_EQ(files.read(result.handle, buffer, sizeof buffer), 1);
  late.join();
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_EQ(files.close(result.handle), 0u);
  ::close(writer);
}

/// Links that lead out of the drive's directory, by both ways of keeping opens beneath it.
class DriveBoundaryTest : public PosixFileSystemTest,
                          public ::testing::WithParamInterface<BeneathResolution> {};

TEST_P(DriveBoundaryTest, LinksOutAreReadButNeverWrittenOrCreated) {
  TempDirectory outside;
  outside.writeFile("target.xls", "kept");
  dir.makeDirectories("data/map");
  dir.writeFile("data/map/inside.xls", "inside");
  ASSERT_EQ(symlink((outside / "target.xls").c_str(), (dir / "data/map/out.xls").c_str()), 0);
  ASSERT_EQ(symlink((outside / "new.xls").c_str(), (dir / "data/map/dangling.xls").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "data/map/outdir").c_str()), 0);
  ASSERT_EQ(symlink("inside.xls", (dir / "data/map/in.xls").c_str()), 0);
  PosixFileSystem fs(drives(), kAscii, GetParam());
  auto open = [&](const char* name, OpenAccess access) {
    return fs.open(name, OpenMode::kCreateIfMissing, access);
  };

  for (const char* name :
       {"d:\\data\\map\\out.xls", "d:\\data\\map\\OUT.XLS", "d:\\data\\map\\outdir\\target.xls"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name, OpenAccess::kReadWrite).refusal, OpenRefusal::kAccessDenied);
    EXPECT_EQ(contentOf(fs, name), "kept");
  }
  for (const char* name : {"d:\\data\\map\\dangling.xls", "d:\\data\\map\\outdir\\new.xls"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name, OpenAccess::kReadWrite).refusal, OpenRefusal::kAccessDenied);
    // A read-only open never creates the file.
    EXPECT_EQ(open(name, OpenAccess::kReadOnly).refusal, OpenRefusal::kNotFound);
  }
  EXPECT_EQ(outside.entries(), std::set<std::string>{"target.xls"});
  EXPECT_EQ(outside.readFile("target.xls"), "kept");

  // A link that stays inside is the file it leads to.
  OpenResult inside = open("d:\\data\\map\\in.xls", OpenAccess::kReadWrite);
  ASSERT_EQ(inside.refusal, OpenRefusal::kNone);
  EXPECT_EQ(fs.write(inside.handle, "new", 3), 0u);
  EXPECT_EQ(fs.truncateAtPosition(inside.handle), 0u);
  EXPECT_EQ(fs.close(inside.handle), 0u);
  EXPECT_EQ(dir.readFile("data/map/inside.xls"), "new");
}

TEST_P(DriveBoundaryTest, ModificationTimeIsSetOnlyOnARegularFileBeneathTheDrive) {
  TempDirectory outside;
  outside.writeFile("target.xls", "kept");
  dir.makeDirectories("data/map");
  dir.writeFile("data/map/inside.xls", "inside");
  ASSERT_EQ(symlink((outside / "target.xls").c_str(), (dir / "data/map/out.xls").c_str()), 0);
  ASSERT_EQ(symlink("inside.xls", (dir / "data/map/in.xls").c_str()), 0);
  dir.makeDirectories("data/map/folder.xls");
  PosixFileSystem fs(drives(), kAscii, GetParam());
  auto mtime = [](const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return std::pair(static_cast<long>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec);
  };
  const auto outsideTime = mtime(outside / "target.xls");

  struct Case {
    const char* name;
    int64_t nanoseconds;
    uint32_t error;
    std::pair<long, long> insideTime;  ///< inside.xls afterwards
  };
  const Case cases[] = {
      {"d:\\data\\map\\INSIDE.XLS", 1000000000, 0, {1, 0}},        // found in another case
      {"d:\\data\\map\\in.xls", -1500000000, 0, {-2, 500000000}},  // a link that stays inside
      {"d:\\data\\map\\out.xls", 0, EXDEV, {-2, 500000000}},
      {"d:\\data\\map\\folder.xls", 0, EINVAL, {-2, 500000000}},
      {"d:\\data\\map\\nothing.xls", 0, ENOENT, {-2, 500000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs.setModificationTime(c.name, c.nanoseconds), c.error);
    EXPECT_EQ(mtime(dir / "data/map/inside.xls"), c.insideTime);
  }
  EXPECT_EQ(dir.readFile("data/map/inside.xls"), "inside");
  EXPECT_EQ(mtime(outside / "target.xls"), outsideTime) << "nothing outside is changed";
  EXPECT_FALSE(std::filesystem::exists(dir / "data/map/nothing.xls"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DriveBoundaryTest,
                         ::testing::Values(BeneathResolution::kKernel,
                                           BeneathResolution::kComponentWalk),
                         [](const ::testing::TestParamInfo<BeneathResolution>& info) {
                           return info.param == BeneathResolution::kKernel ? "Kernel"
                                                                           : "ComponentWalk";
                         });

TEST_F(PosixFileSystemTest, AFileIsMissingOnlyWhereTheHostSaysNoSuchFile) {
  dir.writeFile("abc.se", "1");
  ASSERT_EQ(symlink("nowhere.se", (dir / "dangling.se").c_str()), 0);
  ASSERT_EQ(symlink("loop.se", (dir / "loop.se").c_str()), 0);
  struct Case {
    const char* name;
    bool missing;
  };
  const Case cases[] = {
      {"d:\\abc.se", false},      {"d:\\ABC.SE", false},  // found in another case
      {"d:\\nose.se", true},      {"d:\\dangling.se", true},
      {"d:\\gone\\abc.se", true},  // its directory is missing
      {"d:\\loop.se", false},      // no file, but the host does not say it is missing
      {"d:\\a<b.se", false},       // an invalid name is refused as such
      {"q:\\abc.se", false},       // so is a drive without a mapping
  };
  for (const Case& c : cases) EXPECT_EQ(files.isMissing(c.name), c.missing) << c.name;
}

TEST_F(PosixFileSystemTest, CutFollowsWhatWasReadAndWritten) {
  dir.writeFile("abc.xls", "0123456789");
  int handle = openOk("d:\\abc.xls", OpenMode::kCreateIfMissing);
  char buffer[4];
  EXPECT_EQ(files.read(handle, buffer, 4), 4);
  EXPECT_EQ(files.write(handle, "ab", 2), 0u);
  EXPECT_EQ(files.truncateAtPosition(handle), 0u);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.readFile("abc.xls"), "0123ab");
}

// "データ" in code page 932 and in UTF-8.
#define DATA_CP932 "\x83\x66\x81\x5b\x83\x5e"
#define DATA_UTF8 "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"

TEST_F(PosixFileSystemTest, Utf8HostGetsConvertedNames) {
  PosixFileSystem utf8(drives(), "UTF-8");
  int handle = openOk(utf8, "d:\\" DATA_CP932 ".ari", OpenMode::kCreateIfMissing);
  EXPECT_EQ(utf8.write(handle, "j", 1), 0u);
  EXPECT_EQ(utf8.close(handle), 0u);
  // "ソ" is 83 5C: its trail byte does not split the name.
  handle = openOk(utf8, "d:\\\x83\x5c.se", OpenMode::kCreateIfMissing);
  EXPECT_EQ(utf8.close(handle), 0u);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{DATA_UTF8 ".ari", "\xe3\x82\xbd.se"}));
  // The ASCII part of a converted name is matched ignoring case.
  EXPECT_EQ(contentOf(utf8, "d:\\" DATA_CP932 ".ARI"), "j");
}

TEST_F(PosixFileSystemTest, ANameBesideAKeptOneResolvesAsOnItsOwn) {
  // A data set's names share their folder: the second is converted from the first where only
  // their last components differ. It must come out as if it had been converted alone.
  dir.makeDirectories("data/map");
  dir.makeDirectories("out");
  dir.makeDirectories("a/b");
  DataSetPlace place;
  place.exactName = "d:\\data\\map\\EXACT.ari";
  place.exactEntry = "Exact.ari";
  struct Case {
    const char* what;
    std::string first;
    std::string second;
    bool output;  // in a data set whose table goes to out/
  };
  const Case cases[] = {
      {"sibling", "d:\\data\\map\\abc.ari", "d:\\data\\map\\abc.se", false},
      {"other case", "d:\\data\\map\\abc.ari", "d:\\DATA\\map\\abc.se", false},
      {"trail byte 5C", "d:\\data\\map\\abc.ari", "d:\\data\\map\\\x83\x5c.se", false},
      {"not converted", "d:\\data\\map\\abc.ari", "d:\\data\\map\\\x85\x40.se", false},
      {"forbidden byte", "d:\\data\\map\\abc.ari", "d:\\data\\map\\a*c.se", false},
      {"separator", "d:\\data\\map\\abc.ari", "d:\\data\\map\\x\\abc.se", false},
      {"trailing separator", "d:\\data\\map\\abc.ari", "d:\\data\\map\\abc\\", false},
      {"exact entry", "d:\\data\\map\\abc.ari", "d:\\data\\map\\EXACT.ari", false},
      {"from the exact entry", "d:\\data\\map\\EXACT.ari", "d:\\data\\map\\abc.se", false},
      {"data directory decided", "d:\\data\\x.ari", "d:\\data\\map", false},
      {"deep", "d:\\a\\b\\c.ari", "d:\\a\\b\\d.se", false},
      {"output beside input", "d:\\data\\map\\abc.ari", "d:\\data\\map\\abcari.xls", true},
      {"input beside output", "d:\\data\\map\\abcari.xls", "d:\\data\\map\\abc.ari", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataSetPlace at = place;
    if (c.output) {
      at.outputDirectory = dir.path() + "/out";
      at.outputNames = {"d:\\data\\map\\abcari.xls"};
    }
    PosixFileSystem beside(drives(), "UTF-8");
    beside.startDataSet(at);
    PosixFileSystem alone(drives(), "UTF-8");
    alone.startDataSet(at);
    beside.hostPath(c.first);
    EXPECT_EQ(beside.hostPath(c.second), alone.hostPath(c.second));
    OpenResult opened = beside.open(c.second, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    if (opened.refusal == OpenRefusal::kNone) beside.close(opened.handle);
    OpenResult expected = alone.open(c.second, OpenMode::kExisting, OpenAccess::kReadWrite);
    if (expected.refusal == OpenRefusal::kNone) alone.close(expected.handle);
    EXPECT_EQ(opened.refusal == OpenRefusal::kNone, expected.refusal == OpenRefusal::kNone);
    EXPECT_EQ(opened.refusal == OpenRefusal::kInvalidName,
              expected.refusal == OpenRefusal::kInvalidName);
  }
  EXPECT_EQ(dir.entries("data/map"),
            (std::set<std::string>{"abc.ari", "abc.se", "\xe3\x82\xbd.se", "Exact.ari"}));
  EXPECT_EQ(dir.entries("out"), std::set<std::string>{"abcari.xls"});
}

TEST_F(PosixFileSystemTest, Utf8HostRefusesNamesThatDoNotConvert) {
  PosixFileSystem utf8(drives(), "UTF-8");
  for (std::string name : {"d:\\\x85\x40.ari"s, "d:\\abc\x83 x.ari"s, "d:\\\x80\\abc.ari"s}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    OpenResult result = utf8.open(name, OpenMode::kCreateIfMissing, OpenAccess::kReadWrite);
    EXPECT_EQ(result.refusal, OpenRefusal::kInvalidName);
  }
  EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

TEST_F(PosixFileSystemTest, CaseIsIgnoredForAsciiLettersOnly) {
  // Full-width "Ａ" (82 60, U+FF21) and "ａ" (82 81, U+FF41) are different names.
  PosixFileSystem utf8(drives(), "UTF-8");
  dir.writeFile("\xef\xbc\xa1.ari", "A");
  EXPECT_EQ(utf8.open("d:\\\x82\x81.ari", OpenMode::kExisting, OpenAccess::kReadWrite).refusal,
            OpenRefusal::kNotFound);
  // Names passed unchanged are code page 932 bytes: "ア" (83 41) is not "ヂ" (83 61), though
  // their trail bytes are "A" and "a".
  dir.writeFile("\x83\x61.ari", "di");
  EXPECT_EQ(files.open("d:\\\x83\x41.ARI", OpenMode::kExisting, OpenAccess::kReadWrite).refusal,
            OpenRefusal::kNotFound);
  EXPECT_EQ(contentOf("d:\\\x83\x61.ARI"), "di");
}

TEST_F(PosixFileSystemTest, AsciiHostGetsTheProgramsBytes) {
  int handle = openOk("d:\\" DATA_CP932 "\x85\x40.ari", OpenMode::kCreateIfMissing);
  EXPECT_EQ(files.close(handle), 0u);
  EXPECT_EQ(dir.entries(), std::set<std::string>{DATA_CP932 "\x85\x40.ari"});
}

}  // namespace
}  // namespace ari2xls
