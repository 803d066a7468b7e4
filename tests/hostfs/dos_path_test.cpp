/*
 * Checks how a DOS file name is completed, split and judged, by running tables of names through
 * three functions. dosFullPathName works on text alone and fills in a missing drive or root.
 * parseDosPath either fills a DosPath or returns a refusal, and it refuses a name without a drive
 * letter, so a relative name has to be completed first. isInDataDirectory takes a DosPath that
 * parseDosPath has already filled. Names with an embedded NUL are written as `s` literals, since a
 * plain literal would be cut at the NUL before reaching the function.
 */
#include "hostfs/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ari2xls {
namespace {

using namespace std::string_literals;

// The root of drive D is the base for whatever a name leaves out: "abc.ari" gains "d:\",
// "\data\abc.ari" gains only "d:", and "e:abc.ari" gets its missing backslash. "1:abc" counts as
// relative because a digit is no drive letter.
TEST(HostFsDosPathTest, FullPathNames) {
  struct Case {
    std::string name;
    std::string full;
  };
  const Case cases[] = {
      {"d:\\data\\map\\abc.ari", "d:\\data\\map\\abc.ari"},
      {"D:\\Data\\MAP\\Abc.Ari", "D:\\Data\\MAP\\Abc.Ari"},
      {"e:\\", "e:\\"},
      {"d:\\data\\", "d:\\data\\"},
      {"d:\\data\\map\\abc.ari\0garbage"s, "d:\\data\\map\\abc.ari"},
      {"abc.ari", "d:\\abc.ari"},
      {"data\\map\\abc.ari", "d:\\data\\map\\abc.ari"},
      {"\\data\\abc.ari", "d:\\data\\abc.ari"},
      {"e:abc.ari", "e:\\abc.ari"},
      {"e:", "e:\\"},
      {"", "d:\\"},
      {"1:abc", "d:\\1:abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dosFullPathName(c.name), c.full);
  }
}

TEST(HostFsDosPathTest, SplitsAtBackslashesIntoComponents) {
  struct Case {
    std::string name;
    char drive;
    std::vector<std::string> components;
    // Also true for a bare "d:", which has no separator but stands for the root.
    bool endsWithSeparator;
  };
  const Case cases[] = {
      {"d:\\data\\map\\abc.ari", 'd', {"data", "map", "abc.ari"}, false},
      {"E:\\abc", 'E', {"abc"}, false},
      {"d:\\data\\", 'd', {"data"}, true},
      {"d:\\", 'd', {}, true},
      {"d:", 'd', {}, true},
      {"d:\\data\\\\map", 'd', {"data", "map"}, false},
      {"d:\\data\\map\0\\x*"s, 'd', {"data", "map"}, false},
      {"d:\\a b\\ c \\.\\..", 'd', {"a b", " c ", ".", ".."}, false},
      // Code page 932: 83 5C is "ソ" and 83 7C is "ポ"; their trail bytes are neither a
      // separator nor a forbidden bar.
      {"d:\\\x83\x5c\\\x83\x7c.ari", 'd', {"\x83\x5c", "\x83\x7c.ari"}, false},
      {"d:\\\x83\x66\x81\x5b\x83\x5e", 'd', {"\x83\x66\x81\x5b\x83\x5e"}, false},
      // A lead byte takes the backslash after it: 83 5C is one character.
      {"d:\\a\x83\\x", 'd', {"a\x83\\x"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosPath path;
    ASSERT_EQ(parseDosPath(c.name, path), OpenRefusal::kNone);
    EXPECT_EQ(path.drive, c.drive);
    EXPECT_EQ(path.components, c.components);
    EXPECT_EQ(path.endsWithSeparator, c.endsWithSeparator);
  }
}

TEST(HostFsDosPathTest, NameRulesRefuseForbiddenCharactersAndControlBytes) {
  std::vector<std::string> names = {"abc.ari", "\\abc.ari", "1:\\abc", ":\\abc", "\\\\host\\x"};
  // The slash is in the set: it is a forbidden character here, not a second separator.
  for (char c : std::string("<>:\"/|?*")) names.push_back("d:\\data\\a"s + c + "b.ari");
  // NUL is left out of the range because it ends the name instead of being refused.
  for (int b = 0x01; b <= 0x1F; ++b) names.push_back("d:\\a"s + static_cast<char>(b) + "b");
  // A forbidden byte after a lead byte that it cannot complete is still forbidden.
  names.push_back("d:\\\x83:x");
  // '?' is 3F, below 40 where code page 932 trail bytes start, so 83 cannot absorb it as it
  // absorbs the bar, 7C.
  names.push_back("d:\\\x83?");
  for (const std::string& name : names) {
    // PrintToString escapes the control bytes, which would otherwise garble the trace.
    SCOPED_TRACE(::testing::PrintToString(name));
    DosPath path;
    EXPECT_EQ(parseDosPath(name, path), OpenRefusal::kInvalidName);
  }
}

TEST(HostFsDosPathTest, NulByteEndsTheNameBeforeTheRulesApply) {
  DosPath path;
  EXPECT_EQ(parseDosPath("d:\\abc.ari\0*?\t"s, path), OpenRefusal::kNone);
  EXPECT_EQ(path.components, std::vector<std::string>{"abc.ari"});
}

// Whole components are compared, so "maps" does not match "map". The directory itself counts as
// inside, with or without a trailing backslash, and the drive must be D.
TEST(HostFsDosPathTest, TheDataDirectoryInAnyLetterCase) {
  struct Case {
    std::string name;
    bool inDataDirectory;
  };
  const Case cases[] = {
      {"d:\\data\\map\\abc.ari", true},  {"D:\\DATA\\Map\\abc.ari", true},
      {"d:\\data\\map\\", true},         {"d:\\data\\map\\sub\\abc.ari", true},
      {"d:\\data\\abc.ari", false},      {"d:\\data\\maps\\abc.ari", false},
      {"d:\\map\\data\\abc.ari", false}, {"e:\\data\\map\\abc.ari", false},
      {"d:\\data\\map", true},           {"d:\\data", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosPath path;
    ASSERT_EQ(parseDosPath(c.name, path), OpenRefusal::kNone);
    EXPECT_EQ(isInDataDirectory(path), c.inDataDirectory);
  }
}

}  // namespace
}  // namespace ari2xls
