#include "batch/table_claims.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hostfs/temp_directory.h"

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

}  // namespace
}  // namespace ari2xls
