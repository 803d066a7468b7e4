/*
 * Checks that localeCodeset() follows the process's current LC_CTYPE locale.
 */
#include "hostfs/name_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace ari2xls {
namespace {

TEST(HostFsNameCharsetTest, LocaleCodesetNamesTheCharacterSetOfTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the returned buffer.
  std::string saved = setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(localeCodeset(), "ANSI_X3.4-1968");
  // A null result means the system lacks this locale, so the check is skipped.
  if (setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    EXPECT_EQ(localeCodeset(), "UTF-8");
  }
  setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace ari2xls
