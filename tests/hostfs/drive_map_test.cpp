/*
 * Checks how a drive letter is tied to a host directory: by an option such as "d=/srv/lab", by an
 * ARI2XLS_DRIVE_ variable, or, for D alone, by a fallback. The tests fill a fresh DriveMap through
 * parseOption and addFromEnvironment, then ask directoryOf, which gives nullopt for a letter
 * without a directory. Where both sources name a letter, the option wins. Except in one test,
 * variables come from a map instead of the process environment, so settings on the host cannot
 * change the results.
 */
#include "hostfs/drive_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/test_streams.h"

namespace ari2xls {
namespace {

// An environment made of the given variables only.
EnvironmentLookup environmentOf(const std::map<std::string, std::string>& variables) {
  // The map is captured by copy because callers pass temporaries. The returned pointers lead into
  // that copy and stay valid as long as the lookup object lives. A missing name gives nullptr, as
  // getenv does.
  return [variables](const char* name) -> const char* {
    auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

std::string currentDirectory() { return std::filesystem::current_path().string(); }

// The letter is a single one and the first '=' ends it; the rest is the directory as it stands, so
// "z==odd" maps Z to "=odd". An empty directory is refused.
TEST(DriveMapTest, OptionTakesTheLetterInEitherCaseAndADirectory) {
  struct Case {
    std::string_view option;
    bool accepted;
    // Left at 0 in the refused rows, where it is not read.
    char letter;
    std::string directory;
  };
  const Case cases[] = {
      {"d=/srv/lab", true, 'd', "/srv/lab"},
      {"D=/srv/lab", true, 'd', "/srv/lab"},
      {"e=relative/dir", true, 'E', "relative/dir"},
      {"z==odd", true, 'z', "=odd"},
      {"d=", false, 0, ""},
      {"d", false, 0, ""},
      {"", false, 0, ""},
      {"dd=/x", false, 0, ""},
      {"1=/x", false, 0, ""},
      {"d:/x", false, 0, ""},
      {"=/x", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    DriveMap drives;
    EXPECT_EQ(drives.parseOption(c.option), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(drives.directoryOf(c.letter), c.directory);
      // Flipping bit 0x20 switches the case of an ASCII letter: 'd' is 64 and becomes 44, 'D'.
      EXPECT_EQ(drives.directoryOf(static_cast<char>(c.letter ^ 0x20)), c.directory);
    }
  }
}

TEST(DriveMapTest, LaterOptionForALetterReplacesTheEarlierOne) {
  DriveMap drives;
  ASSERT_TRUE(drives.parseOption("d=/first"));
  ASSERT_TRUE(drives.parseOption("D=/second"));
  EXPECT_EQ(drives.directoryOf('d'), "/second");
}

TEST(DriveMapTest, OptionComesBeforeEnvironmentWhichComesBeforeWorkingDirectory) {
  DriveMap drives;
  ASSERT_TRUE(drives.parseOption("d=/from/option"));
  drives.addFromEnvironment(
      environmentOf({{"ARI2XLS_DRIVE_D", "/from/env/d"}, {"ARI2XLS_DRIVE_E", "/from/env/e"}}));
  EXPECT_EQ(drives.directoryOf('d'), "/from/option");
  EXPECT_EQ(drives.directoryOf('e'), "/from/env/e");

  // Without an option the same variable does take effect for D, so the result above comes from
  // precedence and not from an ignored variable.
  DriveMap fromEnvironment;
  fromEnvironment.addFromEnvironment(environmentOf({{"ARI2XLS_DRIVE_D", "/from/env/d"}}));
  EXPECT_EQ(fromEnvironment.directoryOf('D'), "/from/env/d");
}

TEST(DriveMapTest, OnlyDriveDFallsBackToTheWorkingDirectory) {
  // Where the host has drive letters of its own (Windows), an unmapped D is the real drive D.
  const std::optional<std::string> unmapped = unmappedDriveD();
  // Either answer passes, which lets the test run on both kinds of host; the map must then give
  // exactly the same answer.
  EXPECT_TRUE(!unmapped || *unmapped == currentDirectory());
  DriveMap drives;
  drives.addFromEnvironment(environmentOf({}));
  EXPECT_EQ(drives.directoryOf('d'), unmapped);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (letter != 'd') {
      EXPECT_EQ(drives.directoryOf(letter), std::nullopt) << letter;
    }
  }
}

// An empty variable counts as unset, so D ends at its fallback instead of at an empty directory.
// The lookup is case-sensitive, so "/lower" would appear only if the lower-case name were asked
// for.
TEST(DriveMapTest, EnvironmentVariableNamesUseTheUpperCaseLetterAndMustNotBeEmpty) {
  DriveMap drives;
  drives.addFromEnvironment(environmentOf(
      {{"ARI2XLS_DRIVE_e", "/lower"}, {"ARI2XLS_DRIVE_D", ""}, {"ARI2XLS_DRIVE_Z", "/z"}}));
  EXPECT_EQ(drives.directoryOf('e'), std::nullopt);
  EXPECT_EQ(drives.directoryOf('d'), unmappedDriveD());
  EXPECT_EQ(drives.directoryOf('z'), "/z");
}

TEST(DriveMapTest, ReadsTheProcessEnvironmentByDefault) {
  testing::setEnvironmentVariable("ARI2XLS_DRIVE_Q", "/from/process");
  DriveMap drives;
  drives.addFromEnvironment();
  // Removed before the check so that it cannot leak into later tests; the map must therefore have
  // kept the value it read.
  testing::unsetEnvironmentVariable("ARI2XLS_DRIVE_Q");
  EXPECT_EQ(drives.directoryOf('q'), "/from/process");
}

TEST(DriveMapTest, NonLettersHaveNoMapping) {
  DriveMap drives;
  drives.addFromEnvironment(environmentOf({}));
  // '@', '[', '`' and '{' are the direct neighbours of A to Z and a to z, where a range check that
  // is off by one would show.
  for (char c : {'1', ':', '\\', '@', '[', '`', '{', '\0'}) {
    EXPECT_EQ(drives.directoryOf(c), std::nullopt) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace ari2xls
