#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hostfs/folder_identity.h"
#include "hostfs/name_charset.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// Every path of one folder, whatever its separators and letter case, has its identity; another
// folder another one, and a missing one none.
TEST(HostFsWin32FolderIdentityTest, TellsFoldersApartWhateverPathReachesThem) {
  TempDirectory dir;
  dir.makeDirectories("Runs/run7");
  dir.makeDirectories("Runs/run8");
  std::optional<FolderIdentity> run7 = folderIdentity(dir / "Runs/run7");
  ASSERT_TRUE(run7.has_value());
  std::string other = dir / "RUNS\\RUN7\\";
  std::replace(other.begin(), other.end(), '/', '\\');
  EXPECT_EQ(folderIdentity(other), run7);
  EXPECT_NE(folderIdentity(dir / "Runs/run8"), run7);
  EXPECT_EQ(folderIdentity(dir / "Runs/run9"), std::nullopt);
}

// The console and the program's bytes are code page 932, a set whose text passes unchanged.
TEST(HostFsWin32FolderIdentityTest, TheLocaleCodeSetIsCodePage932) {
  EXPECT_EQ(localeCodeset(), "CP932");
}

}  // namespace
}  // namespace ari2xls
