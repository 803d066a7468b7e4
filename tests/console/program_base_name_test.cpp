/*
 * Checks that programBaseName drops the directory and only the last extension, so "a.b.c" gives
 * "a.b", while a leading dot starts no extension.
 */
#include "console/program_base_name.h"

#include <gtest/gtest.h>

namespace ari2xls {
namespace {

// A path without a file name gives "Marlow".
TEST(ConsoleProgramBaseNameTest, DropsDirectoryAndExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"ari2xls", "ari2xls"},
      {"/usr/local/bin/ari2xls", "ari2xls"},
      {"./build/ari2xls.exe", "ari2xls"},
      {"a.b.c", "a.b"},
      {"/opt/.hidden", ".hidden"},
      {"", "Marlow"},
      {"/usr/bin/", "Marlow"},
  };
  for (const auto& c : cases) EXPECT_EQ(programBaseName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace ari2xls
