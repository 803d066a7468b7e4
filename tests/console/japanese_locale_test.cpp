/*
 * Runs a table of values for the three locale variables through isJapaneseLocale, in the order
 * LC_ALL, LC_MESSAGES, LANG, and checks which of them settles the answer.
 */
#include "console/japanese_locale.h"

#include <gtest/gtest.h>

namespace ari2xls {
namespace {

// A null pointer is a variable that is not set and "" one set to nothing; both leave the decision
// to the next variable, while "C" ends the search with false.
struct LocaleCase {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  bool japanese;
};

TEST(ConsoleJapaneseLocaleTest, FirstSetVariableDecides) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, "ja", true},
      {nullptr, "ja_JP.SJIS", "en_US.UTF-8", true},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
      {"", "", "ja_JP.eucJP", true},
      {"ja_JP@modifier", nullptr, nullptr, true},
      {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", false},
      {nullptr, "C.UTF-8", "ja_JP.UTF-8", false},
      {nullptr, nullptr, "jam", false},
      {nullptr, nullptr, "POSIX", false},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-")
                 << " / " << (c.lang ? c.lang : "-"));
    EXPECT_EQ(isJapaneseLocale(c.lcAll, c.lcMessages, c.lang), c.japanese);
  }
}

}  // namespace
}  // namespace ari2xls
