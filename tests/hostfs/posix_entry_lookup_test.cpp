#include "hostfs/posix_entry_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// A name directly in the root (as the batch front end looks names up, the data directory being
// the root) is found as the same name one folder down is: the exact entry, a dangling link of
// that name included, else the first case variant, else the name as given; before the folder
// is learnt and after, and after the folder changes.
TEST(EntryLookupTest, ANameInTheRootIsFoundAsInAFolderBelowIt) {
  TempDirectory dir;
  dir.makeDirectories("map");
  dir.writeFile("map/ABC.ARI", "x");
  dir.writeFile("map/def.se", "x");
  ASSERT_EQ(symlink("nowhere", (dir / "map/abc.ari").c_str()), 0);
  const int top = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int map = open((dir / "map").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_TRUE(top >= 0 && map >= 0);
  FolderIndex inRoot(false);
  FolderIndex below(false);
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"abc.ari", "abc.ari"}, {"Abc.ari", "ABC.ARI"}, {"DEF.SE", "def.se"}, {"ghi.ari", "ghi.ari"}};
  for (int pass = 0; pass < 4; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 3) dir.writeFile("map/Ghi.ARI", "x");
    for (const Case& c : cases) {
      std::string expected = pass == 3 && std::string(c.name) == "ghi.ari" ? "Ghi.ARI" : c.expected;
      EXPECT_EQ(pathIgnoringCase(map, {c.name}, inRoot), expected) << c.name;
      EXPECT_EQ(pathIgnoringCase(top, {"map", c.name}, below), "map/" + expected) << c.name;
    }
  }
  EXPECT_EQ(inRoot.learntFolders(), 1u);
  close(top);
  close(map);
}

}  // namespace
}  // namespace ari2xls
