#include "console/quoted_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_streams.h"

namespace ari2xls {
namespace {

struct QuotingCase {
  std::string name;
  std::string shown;
};

// Plain names, blanks, colons and Shift_JIS bytes included, stay as they are; a control byte
// anywhere, or an apostrophe in front, puts the whole name in quotes.
const QuotingCase kCases[] = {
    {"/srv/lab/run7/abc.ari", "/srv/lab/run7/abc.ari"},
    {"a b: it's.ari", "a b: it's.ari"},
    {"d:\\data\\map\\\x95\\\\x.ari", "d:\\data\\map\\\x95\\\\x.ari"},
    {"\xe3\x81\x82.ari", "\xe3\x81\x82.ari"},
    {"", ""},
    {"a\nb", "'a'$'\\n''b'"},
    {"\nb", "''$'\\n''b'"},
    {"a\n", "'a'$'\\n'"},
    {"a\r\n\tb", "'a'$'\\r\\n\\t''b'"},
    {"\a\b\f\v", "''$'\\a\\b\\f\\v'"},
    {"x\x1b[31my", "'x'$'\\033''[31my'"},
    {std::string("a\0b", 3), "'a'$'\\000''b'"},
    {"\x01\x1f\x7f", "''$'\\001\\037\\177'"},
    {"a'\nb", "'a'\\'''$'\\n''b'"},
    {"a\n'b", "'a'$'\\n'\\''b'"},
    {"'a.ari", "''\\''a.ari'"},
    {"$HOME `x` \\ \"\n", "'$HOME `x` \\ \"'$'\\n'"},
};

TEST(ConsoleQuotedNameTest, QuotesOnlyNamesThatWouldBreakOrBlurTheLine) {
  for (const QuotingCase& c : kCases) {
    EXPECT_EQ(quotedName(c.name), c.shown) << ::testing::PrintToString(c.name);
    EXPECT_EQ(quotedName(c.name).find_first_of("\n\r"), std::string::npos);
  }
}

TEST(ConsoleQuotedNameTest, ArgumentsAreAlwaysBetweenApostrophes) {
  EXPECT_EQ(quotedArgument("--frob"), "'--frob'");
  EXPECT_EQ(quotedArgument("x=it's"), "'x=it's'");
  EXPECT_EQ(quotedArgument("d=/srv/a\nb"), "'d=/srv/a'$'\\n''b'");
}

/// What bash makes of `word` as the argument of printf %s: the bytes it writes, or nothing when
/// bash cannot be run or fails.
std::optional<std::string> readBackByBash(const std::string& word) {
  return testing::outputOfBash("printf %s " + word);
}

TEST(ConsoleQuotedNameTest, TheShellReadsTheQuotedFormBackAsTheSameBytes) {
  if (!testing::bashAvailable()) GTEST_SKIP() << "no /bin/bash to read the quotes back";
  for (const QuotingCase& c : kCases) {
    // A NUL cannot be an argument; every other name comes back byte for byte.
    if (c.name.find('\0') != std::string::npos || c.shown == c.name) continue;
    EXPECT_EQ(readBackByBash(c.shown), c.name) << c.shown;
  }
}

}  // namespace
}  // namespace ari2xls
