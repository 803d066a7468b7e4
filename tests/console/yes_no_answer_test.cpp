/*
 * Checks that isYesAnswer takes the whole string, ignoring case: a blank or a CR beside the word
 * makes it a no.
 */
#include "console/yes_no_answer.h"

#include <gtest/gtest.h>

namespace ari2xls {
namespace {

TEST(ConsoleYesNoAnswerTest, OnlyYAndYesInAnyCaseAreYes) {
  for (const char* yes : {"y", "Y", "yes", "YES", "yEs"}) {
    EXPECT_TRUE(isYesAnswer(yes)) << yes;
  }
  for (const char* no : {"", "n", "no", "N", "ye", "yess", " y", "y ", "1", "0", "yes\r"}) {
    EXPECT_FALSE(isYesAnswer(no)) << no;
  }
}

}  // namespace
}  // namespace ari2xls
