// Whole-file replacement by the POSIX file system: a file hidden until it is renamed into place.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "hostfs/posix_file_system.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// Gives each test a temporary directory whose "drive" folder serves as drive D. A replacement runs
// from openReplacement through write to either commitReplacement or abandonReplacement, and both
// of these release the handle.
class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.makeDirectories("drive/data/map"); }

  // Only D is mapped, which is why a name on E is refused as an invalid drive.
  DriveMap drives() const {
    DriveMap map;
    map.set('d', dir.path() + "/drive");
    return map;
  }

  // The names in data/map, sorted, hidden ones included.
  std::vector<std::string> mapNames() const {
    std::vector<std::string> names;
    // If the directory cannot be opened the list stays empty, which fails the comparisons, as they
    // expect at least one name. Hidden names matter because a leftover working file might have
    // one.
    if (DIR* d = opendir((dir / "drive/data/map").c_str())) {
      while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(d);
    }
    // readdir gives no fixed order, and the tests compare whole vectors.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes `bytes` through a new replacement of `name` and commits it: the commit's result.
  uint32_t replace(std::string_view name, const std::string& bytes) {
    OpenResult target = files.openReplacement(name);
    EXPECT_EQ(target.refusal, OpenRefusal::kNone) << name;
    // EXPECT_EQ does not stop the function, so a failed open leaves here before the bad handle is
    // used. ~0u differs from the 0 of a successful commit, so the caller's check fails too.
    if (target.handle < 0) return ~0u;
    EXPECT_EQ(files.write(target.handle, bytes.data(), bytes.size()), 0u);
    return files.commitReplacement(target.handle);
  }

  TempDirectory dir;
  // Must stay declared after dir: members are initialized in declaration order, and drives() reads
  // the path of dir. SetUp makes the data/map directories only after this object is built.
  PosixFileSystem files{drives(), "ANSI_X3.4-1968"};
};

TEST_F(FileReplacementTest, TheOldFileStaysUntilTheCommitAndNothingElseAppears) {
  dir.writeFile("drive/data/map/abcari.xlsx", "old workbook");
  OpenResult target = files.openReplacement("d:\\data\\map\\abcari.xlsx");
  // Descriptors 0 to 2 are the standard streams, so a usable handle starts at 3.
  ASSERT_GE(target.handle, 3);
  ASSERT_EQ(files.write(target.handle, "new", 3), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abcari.xlsx"), "old workbook");
  // The new bytes are already written here, yet no second name shows in the directory, not even a
  // hidden one.
  EXPECT_EQ(mapNames(), std::vector<std::string>{"abcari.xlsx"});

  EXPECT_EQ(files.commitReplacement(target.handle), 0u);
  EXPECT_EQ(dir.readFile("drive/data/map/abcari.xlsx"), "new");
  EXPECT_EQ(mapNames(), std::vector<std::string>{"abcari.xlsx"});
  // The handle is also the file descriptor, and fcntl gives -1 for a descriptor that is closed.
  EXPECT_EQ(fcntl(target.handle, F_GETFD), -1) << "the handle is released";
}

TEST_F(FileReplacementTest, AnAbandonedReplacementLeavesTheDirectoryAsItWas) {
  dir.writeFile("drive/data/map/abcari.xlsx", "old workbook");
  // One name has an old file to keep and the other has none, so the listing at the end must show
  // neither a changed file nor a new.xlsx.
  for (const char* name : {"d:\\data\\map\\abcari.xlsx", "d:\\data\\map\\new.xlsx"}) {
    OpenResult target = files.openReplacement(name);
    ASSERT_GE(target.handle, 3) << name;
    ASSERT_EQ(files.write(target.handle, "new", 3), 0u);
    files.abandonReplacement(target.handle);
    EXPECT_EQ(fcntl(target.handle, F_GETFD), -1) << "the handle is released";
  }
  EXPECT_EQ(dir.readFile("drive/data/map/abcari.xlsx"), "old workbook");
  EXPECT_EQ(mapNames(), std::vector<std::string>{"abcari.xlsx"});
}

TEST_F(FileReplacementTest, NamesAreFoundWhateverTheirCaseAndCreatedAsGiven) {
  dir.writeFile("drive/data/map/ABCARI.XLSX", "old");
  // Directories and file are both matched without regard to case, and the entry keeps its old
  // spelling: the bytes land in ABCARI.XLSX and no abcari.xlsx appears beside it.
  EXPECT_EQ(replace("d:\\DATA\\Map\\abcari.xlsx", "replaced"), 0u);
  EXPECT_EQ(replace("d:\\data\\map\\defari.xlsx", "created"), 0u);
  EXPECT_EQ(mapNames(), (std::vector<std::string>{"ABCARI.XLSX", "defari.xlsx"}));
  EXPECT_EQ(dir.readFile("drive/data/map/ABCARI.XLSX"), "replaced");
  EXPECT_EQ(dir.readFile("drive/data/map/defari.xlsx"), "created");
}

TEST_F(FileReplacementTest, ALinkIsReplacedItselfAndWhatItLeadsToIsNeverWritten) {
  dir.writeFile("outside.xlsx", "outside");
  dir.writeFile("drive/data/map/abc.ari", "input");
  ASSERT_EQ(symlink((dir / "outside.xlsx").c_str(), (dir / "drive/data/map/abcari.xlsx").c_str()),
            0);
  // This link leads to the input file next to it. Writing through it would destroy the input,
  // whereas a rename puts a new entry in place of the link.
  ASSERT_EQ(symlink("abc.ari", (dir / "drive/data/map/defari.xlsx").c_str()), 0);
  EXPECT_EQ(replace("d:\\data\\map\\abcari.xlsx", "new"), 0u);
  EXPECT_EQ(replace("d:\\data\\map\\defari.xlsx", "new"), 0u);

  EXPECT_EQ(dir.readFile("outside.xlsx"), "outside");
  EXPECT_EQ(dir.readFile("drive/data/map/abc.ari"), "input");
  struct stat status;
  // lstat looks at the entry itself; stat would follow a link that was still there and report a
  // regular file as well.
  ASSERT_EQ(lstat((dir / "drive/data/map/abcari.xlsx").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(dir.readFile("drive/data/map/abcari.xlsx"), "new");
}

// Here systemError comes along with specific refusals too, unlike the result of refusalOfErrno:
// the directory gives kAccessDenied with EISDIR. It is 0 where the drive or the name rules refuse,
// since no errno is involved.
TEST_F(FileReplacementTest, RefusalsCarryTheSystemErrorAndTouchNothing) {
  dir.makeDirectories("drive/data/map/dirari.xlsx");
  const struct {
    const char* name;
    OpenRefusal refusal;
    uint32_t systemError;
  } kCases[] = {
      {"d:\\data\\map\\dirari.xlsx", OpenRefusal::kAccessDenied, EISDIR},
      {"d:\\data\\nowhere\\abcari.xlsx", OpenRefusal::kNotFound, ENOENT},
      {"e:\\data\\map\\abcari.xlsx", OpenRefusal::kInvalidDrive, 0},
      {"d:\\data\\map\\a|b.xlsx", OpenRefusal::kInvalidName, 0},
  };
  for (const auto& c : kCases) {
    OpenResult result = files.openReplacement(c.name);
    EXPECT_EQ(result.handle, -1) << c.name;
    EXPECT_EQ(result.refusal, c.refusal) << c.name;
    EXPECT_EQ(result.systemError, c.systemError) << c.name;
  }
  // Only the directory made above is listed, so no refused call left a file behind.
  EXPECT_EQ(mapNames(), std::vector<std::string>{"dirari.xlsx"});
}

TEST_F(FileReplacementTest, TheDirectoryIsResolvedBeneathTheDrivesByEitherResolution) {
  dir.makeDirectories("outside");
  dir.makeDirectories("drive/data/inside");
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "drive/data/out").c_str()), 0);
  ASSERT_EQ(symlink("inside", (dir / "drive/data/in").c_str()), 0);
  // Both ways of resolving must agree: a link that leaves the drive is refused, and one that stays
  // beneath it is followed. The second pass replaces the file that the first one created.
  for (BeneathResolution resolution :
       {BeneathResolution::kKernel, BeneathResolution::kComponentWalk}) {
    PosixFileSystem fs(drives(), "ANSI_X3.4-1968", resolution);
    OpenResult out = fs.openReplacement("d:\\data\\out\\abcari.xlsx");
    EXPECT_EQ(out.handle, -1);
    EXPECT_EQ(out.refusal, OpenRefusal::kAccessDenied);

    OpenResult in = fs.openReplacement("d:\\data\\in\\abcari.xlsx");
    ASSERT_GE(in.handle, 3);
    ASSERT_EQ(fs.write(in.handle, "new", 3), 0u);
    EXPECT_EQ(fs.commitReplacement(in.handle), 0u);
  }
  EXPECT_EQ(dir.readFile("drive/data/inside/abcari.xlsx"), "new");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside")) << "nothing is made outside the drive";
}

TEST_F(FileReplacementTest, AWriteProtectedFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a file of mode 0444, so no EACCES is seen";
  dir.writeFile("drive/data/map/abcari.xlsx", "kept");
  // A rename needs write permission on the directory, not on the file it replaces, so mode 0444
  // alone would not stop one. The refusal has to come when the replacement is opened, before
  // anything is written.
  ASSERT_EQ(chmod((dir / "drive/data/map/abcari.xlsx").c_str(), 0444), 0);
  OpenResult result = files.openReplacement("d:\\data\\map\\abcari.xlsx");
  EXPECT_EQ(result.refusal, OpenRefusal::kAccessDenied);
  EXPECT_EQ(result.systemError, static_cast<uint32_t>(EACCES));
  EXPECT_EQ(dir.readFile("drive/data/map/abcari.xlsx"), "kept");
}

}  // namespace
}  // namespace ari2xls
