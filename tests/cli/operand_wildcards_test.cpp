#include "cli/operand_wildcards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ari2xls {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(OperandWildcardsTest, PatternsMatchByCharacterAndLetterCase) {
  const WildcardCase cases[] = {
      {"*.ari", "abc.ari", true},
      {"*.ari", "ABC.ARI", true},
      {"*.ari", "abc.aria", false},
      {"*.ari", "abc.ari.bak", false},
      {"*.ari", ".ari", false},  // a dot name needs a pattern starting with a dot
      {".*.ari", ".x.ari", true},
      {"a?c.ari", "abc.ari", true},
      {"a?c.ari", "ac.ari", false},
      {"a?c.ari", "abbc.ari", false},
      {"*b*c*.ari", "xbyyczz.ari", true},  // a later '*' takes over from an earlier one
      {"*b*c*.ari", "xcyyb.ari", false},
      {"**", "x", true},
      {"*", "", true},
      {"?", "", false},
      {"run", "RUN", true},
      // One '?' is one character: both bytes of a double-byte one ("ア" 83 41).
      {"?.ari", "\x83\x41.ari", true},
      {"??.ari", "\x83\x41.ari", false},
      // The trail byte 41 of "ア" is no letter 'A' and matches no 'a'.
      {"\x83\x61.ari", "\x83\x41.ari", false},
      {"*a.ari", "\x83\x41.ari", false},
      // "ソ" is 83 5C: its trail byte is no backslash to match.
      {"*\\*", "\x83\x5C", false},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches)
        << "pattern " << c.pattern << ", name " << c.name;
  }
}

TEST(OperandWildcardsTest, OnlyStarAndQuestionMarkAreWildcards) {
  EXPECT_TRUE(hasWildcard("*.ari"));
  EXPECT_TRUE(hasWildcard("run?.ari"));
  EXPECT_FALSE(hasWildcard("[ab].ari"));
  EXPECT_FALSE(hasWildcard("\x83\x5C.ari"));
}

TEST(OperandWildcardsTest, ExpansionOrderFoldsLetterCaseAndIsTotal) {
  std::vector<std::string> names = {"b.ari",   "B.ari",  "a2.ari",
                                    "A10.ari", "_x.ari", "\x83\x41.ari"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return comesBeforeInExpansion(a, b);
  });
  // Folded to lower case, '_' (5F) comes before the letters; "B" before "b" between twins.
  EXPECT_EQ(names, (std::vector<std::string>{"_x.ari", "A10.ari", "a2.ari", "B.ari", "b.ari",
                                             "\x83\x41.ari"}));
}

}  // namespace
}  // namespace ari2xls
