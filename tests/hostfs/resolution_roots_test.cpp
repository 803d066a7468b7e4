#include "hostfs/resolution_roots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hostfs/temp_directory.h"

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

  // The batch sets the folder, looks at the table's time (--new), then starts the data set:
  // the look and the data set use one folder, opened once.
  roots.setDataDirectory(run7);
  ino_t first = inodeOfDataRoot(roots);
  EXPECT_EQ(first, inodeOf(run7));
  replaceRun7("run7.a");
  roots.startDataSet();
  EXPECT_EQ(inodeOfDataRoot(roots), first);

  // The dialogue's next data set finds the folder that has the name now.
  roots.startDataSet();
  EXPECT_EQ(inodeOfDataRoot(roots), inodeOf(run7));

  // So does the batch's, which sets the same path again.
  replaceRun7("run7.b");
  roots.setDataDirectory(run7);
  EXPECT_EQ(inodeOfDataRoot(roots), inodeOf(run7));
  EXPECT_NE(inodeOf(run7), inodeOf(dir / "run7.b"));
}

}  // namespace
}  // namespace ari2xls
