#include "hostfs/posix_resolution_roots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using ::ari2xls::testing::TempDirectory;

/// The inode of the directory `path`, 0 when it cannot be looked at.
ino_t inodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

/// The inode of the folder that d:\data\map\ resolves beneath now.
ino_t inodeOfDataRoot(ResolutionRoots& roots) {
  DosPath path;
  EXPECT_EQ(parseDosPath("d:\\data\\map\\abc.ari", path), OpenRefusal::kNone);
  ResolutionRoot root;
  EXPECT_EQ(roots.rootOf(path, root).refusal, OpenRefusal::kNone);
  struct stat status;
  return fstat(root.directory, &status) == 0 ? status.st_ino : 0;
}

TEST(ResolutionRootsTest, EachDataSetResolvesTheFolderOfThatNameAfresh) {
  TempDirectory dir;
  dir.makeDirectories("run7");
  DriveMap drives;
  drives.set('d', dir.path());
  ResolutionRoots roots(drives);
  const std::string run7 = dir / "run7";
  auto replaceRun7 = [&](const std::string& movedTo) {
    ASSERT_EQ(std::rename(run7.c_str(), (dir / movedTo).c_str()), 0);
    dir.makeDirectories("run7");
  };

  // The batch starts the data set at its folder, looks at the table's time (--new), then
  // converts it: the look and the data set use one folder, opened once.
  roots.startDataSet(run7);
  ino_t first = inodeOfDataRoot(roots);
  EXPECT_EQ(first, inodeOf(run7));
  replaceRun7("run7.a");
  EXPECT_EQ(inodeOfDataRoot(roots), first);

  // The next data set at the same path finds the folder that has the name now.
  roots.startDataSet(run7);
  EXPECT_EQ(inodeOfDataRoot(roots), inodeOf(run7));
  EXPECT_NE(inodeOf(run7), inodeOf(dir / "run7.a"));

  // One without a data directory of its own resolves d:\data\map\ beneath drive D.
  roots.startDataSet(std::nullopt);
  EXPECT_EQ(inodeOfDataRoot(roots), inodeOf(dir.path()));
}

}  // namespace
}  // namespace ari2xls
