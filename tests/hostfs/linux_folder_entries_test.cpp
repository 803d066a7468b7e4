#include "hostfs/linux_folder_entries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// How often each name comes in a read of the folder `path`, and whether the read was whole.
std::map<std::string, int> namesRead(const std::string& path, bool& whole) {
  std::map<std::string, int> names;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  whole = readFolderEntries(fd, [&](std::span<const std::string_view> piece) {
    for (std::string_view name : piece) ++names[std::string(name)];
    return true;
  });
  return names;
}

TEST(FolderEntriesTest, ReadsEveryEntryExactlyOnce) {
  TempDirectory dir;
  dir.makeDirectories("map");
  // Names of every length a folder of data sets holds, in both cases, enough of them to take
  // several reads of 64 KiB.
  std::map<std::string, int> expected{{".", 1}, {"..", 1}};
  std::mt19937 random(12);
  for (int i = 0; i < 6000; ++i) {
    std::string name = "s" + std::to_string(i) + (random() % 2 ? "ari.xls" : ".ARI");
    name += std::string(random() % 40, 'x');
    if (expected.emplace(name, 1).second) dir.writeFile("map/" + name, "");
  }
  bool whole = false;
  EXPECT_EQ(namesRead(dir / "map", whole), expected);
  EXPECT_TRUE(whole);
}

TEST(FolderEntriesTest, AVisitThatSaysFalseEndsTheRead) {
  TempDirectory dir;
  dir.makeDirectories("map");
  for (int i = 0; i < 3000; ++i) dir.writeFile("map/old" + std::to_string(i) + ".ari", "");
  int fd = open((dir / "map").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int pieces = 0;
  bool whole = readFolderEntries(fd, [&](std::span<const std::string_view>) {
    ++pieces;
    return false;
  });
  EXPECT_FALSE(whole);
  EXPECT_EQ(pieces, 1);
}

}  // namespace
}  // namespace ari2xls
