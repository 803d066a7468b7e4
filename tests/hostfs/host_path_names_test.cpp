/*
 * Checks how a path is split into directory and file name, under POSIX rules and under Windows
 * rules. Each test walks a table, cuts the path at the offset the name-start function returns and
 * compares the rest, then compares the directory, which a second function gives on its own.
 */
#include "hostfs/host_path_names.h"

#include <gtest/gtest.h>

namespace ari2xls {
namespace {

struct PathCase {
  const char* path;
  const char* name;       ///< what follows the name start
  const char* directory;  ///< the directory the name lies in
};

TEST(HostPathNamesTest, PosixPathsSeparateAtSlashesOnly) {
  const PathCase cases[] = {
      {"abc.ari", "abc.ari", "."},
      {"run7/abc.ari", "abc.ari", "run7"},
      {"/abc.ari", "abc.ari", "/"},
      {"/srv/lab/run7/abc.ari", "abc.ari", "/srv/lab/run7"},
      {"run7\\abc.ari", "run7\\abc.ari", "."},
      {"d:abc.ari", "d:abc.ari", "."},
  };
  for (const PathCase& c : cases) {
    // For "run7/abc.ari" the name start must be 5, so that substr leaves "abc.ari"; a path without
    // a separator must give 0.
    EXPECT_EQ(std::string(c.path).substr(posixNameStart(c.path)), c.name) << c.path;
    EXPECT_EQ(posixDirectoryOf(c.path), c.directory) << c.path;
  }
}

TEST(HostPathNamesTest, WindowsPathsSeparateAtBothSlashesAndAfterADrive) {
  const PathCase cases[] = {
      {"abc.ari", "abc.ari", "."},
      {"run7\\abc.ari", "abc.ari", "run7"},
      {"run7/abc.ari", "abc.ari", "run7"},
      {"lab/run7\\abc.ari", "abc.ari", "lab/run7"},
      {"\\abc.ari", "abc.ari", "\\"},
      {"/abc.ari", "abc.ari", "/"},
      {"d:\\abc.ari", "abc.ari", "d:\\"},
      {"D:/data/map/abc.ari", "abc.ari", "D:/data/map"},
      {"d:abc.ari", "abc.ari", "d:"},
      {"\\\\server\\share\\abc.ari", "abc.ari", "\\\\server\\share"},
      // "ソ" is 83 5C: its trail byte is part of the name, no separator.
      {"\x83\x5C.ari", "\x83\x5C.ari", "."},
      {"run7\\\x83\x5C\x83\x5C.ari", "\x83\x5C\x83\x5C.ari", "run7"},
      {"\x83\x5C\\abc.ari", "abc.ari", "\x83\x5C"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(std::string(c.path).substr(windowsNameStart(c.path)), c.name) << c.path;
    // The separator after a drive or at the very start stays in the directory, "d:\abc.ari" giving
    // "d:\", while "run7\abc.ari" gives "run7" without it.
    EXPECT_EQ(windowsDirectoryOf(c.path), c.directory) << c.path;
  }
}

}  // namespace
}  // namespace ari2xls
