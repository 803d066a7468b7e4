#include "batch/table_claims.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

TEST(TableClaimsTest, TheFirstOperandOfATableKeepsItInWhateverLetterCase) {
  TempDirectory dir;
  dir.makeDirectories("run7");
  dir.makeDirectories("run8");
  const std::string run7 = dir / "run7", run8 = dir / "run8";
  struct Claim {
    std::string directory;
    std::string baseName;
    std::optional<std::size_t> owner;  ///< the earlier operand whose table it is
  };
  const Claim claims[] = {
      {run7, "abc", std::nullopt},
      {run7, "ABC", 0},
      {run8, "aBc", std::nullopt},       // another folder
      {run8 + "/../run7", "Abc", 0},     // run7 by another path
      {run7, "abc", 0},                  // the same name again: the caller tells it apart
      {run7, "\x83\x41", std::nullopt},  // ア: its trail byte is no letter
      {run7, "\x83\x61", std::nullopt},  // ャ
      {run7, "\x83\x41x", std::nullopt},
      {run7, "\x83\x41X", 7},
      {dir / "gone", "abc", std::nullopt},  // a folder that is not there holds no table
      {dir / "gone", "ABC", std::nullopt},
      {run7, "abcdefghijkl", std::nullopt},
      {run7, "ABCDEFGHIJKL", 11},
  };
  TableClaims tables;
  for (std::size_t i = 0; i < std::size(claims); ++i) {
    EXPECT_EQ(tables.claim(i, claims[i].directory, claims[i].baseName), claims[i].owner) << i;
  }
}

TEST(TableClaimsTest, AFolderIsLookedAtAgainAfterItWasMissingOrAnotherWasGiven) {
  TempDirectory dir;
  dir.makeDirectories("a");
  const std::string later = dir / "later", a = dir / "a";
  TableClaims tables;
  EXPECT_EQ(tables.claim(0, later, "abc"), std::nullopt);
  // Made after it was found missing: its tables are told apart from now on.
  dir.makeDirectories("later");
  EXPECT_EQ(tables.claim(1, later, "abc"), std::nullopt);
  EXPECT_EQ(tables.claim(2, later, "ABC"), 1u);
  // Another folder in between, then the first one again by the same path.
  EXPECT_EQ(tables.claim(3, a, "abc"), std::nullopt);
  EXPECT_EQ(tables.claim(4, later, "Abc"), 1u);
  EXPECT_EQ(tables.claim(5, a, "aBC"), 3u);
}

}  // namespace
}  // namespace ari2xls
