#include "hostfs/linux_folder_entries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>

#include "hostfs/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// How often each name comes in a read of the folder `path`, and what the read came to.
std::map<std::string, int> namesRead(const std::string& path, unsigned parts,
                                     FolderEntriesRead& read) {
  std::map<std::string, int> names;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  read = readFolderEntries(fd, parts, [&](std::span<const std::string_view> piece) {
    for (std::string_view name : piece) ++names[std::string(name)];
    return true;
  });
  return names;
}

bool onExt4(const std::string& path) {
  struct statfs system;
  return statfs(path.c_str(), &system) == 0 && system.f_type == EXT4_SUPER_MAGIC;
}

TEST(FolderEntriesTest, ReadsEveryEntryExactlyOnceInOneGoAndInParts) {
  TempDirectory dir;
  dir.makeDirectories("map");
  // Names of every length a folder of data sets holds, in both cases, so that their hashes fall
  // on both sides of the middle.
  std::map<std::string, int> expected{{".", 1}, {"..", 1}};
  std::mt19937 random(12);
  for (int i = 0; i < 6000; ++i) {
    std::string name = "s" + std::to_string(i) + (random() % 2 ? "ari.xls" : ".ARI");
    name += std::string(random() % 40, 'x');
    if (expected.emplace(name, 1).second) dir.writeFile("map/" + name, "");
  }
  const bool splits = onExt4(dir.path());
  for (unsigned parts : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(parts);
    FolderEntriesRead read;
    EXPECT_EQ(namesRead(dir / "map", parts, read), expected);
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(read.parts, splits ? parts : 1u);
  }
  if (!splits) GTEST_SKIP() << "only an indexed ext4 folder is read in parts";
}

TEST(FolderEntriesTest, AVisitThatSaysFalseEndsTheRead) {
  TempDirectory dir;
  dir.makeDirectories("map");
  for (int i = 0; i < 3000; ++i) dir.writeFile("map/old" + std::to_string(i) + ".ari", "");
  for (unsigned parts : {1u, 3u}) {
    int fd = open((dir / "map").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int pieces = 0;
    FolderEntriesRead read = readFolderEntries(fd, parts, [&](std::span<const std::string_view>) {
      ++pieces;
      return false;
    });
    EXPECT_FALSE(read.whole) << parts;
    EXPECT_EQ(pieces, 1) << parts;
  }
}

}  // namespace
}  // namespace ari2xls
