#include "hostfs/name_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ari2xls {
namespace {

// "データ.ari" in code page 932 and in UTF-8.
constexpr std::string_view kDataCp932 = "\x83\x66\x81\x5b\x83\x5e.ari";
constexpr std::string_view kDataUtf8 = "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.ari";

TEST(HostFsNameCharsetTest, ConvertsCodePage932ToUtf8) {
  NameCharset charset("UTF-8");
  EXPECT_FALSE(charset.passesUnchanged());
  EXPECT_EQ(charset.toHost(kDataCp932), std::string(kDataUtf8));
  // 5C and 7E stay a backslash and a tilde, "ソ" (83 5C) is U+30BD, half-width "ｱ" (B1) U+FF71.
  EXPECT_EQ(charset.toHost("a\\~\x83\x5c\xb1"), std::string("a\\~\xe3\x82\xbd\xef\xbd\xb1"));
  EXPECT_EQ(charset.toHost(""), std::string());
  // A long name converts whole.
  std::string longName(1000, '\xb1');
  std::optional<std::string> converted = charset.toHost(longName);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->size(), 3000u);
}

TEST(HostFsNameCharsetTest, ByteSequencesWithoutACharacterDoNotConvert) {
  NameCharset charset("UTF-8");
  for (std::string_view name : {"\x85\x40", "a\x80", "\x83", "ab\x83", "\xfd", "\x83\x20x"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(name)));
    EXPECT_EQ(charset.toHost(name), std::nullopt);
  }
  // The next name converts again: no state is left behind by a failure.
  EXPECT_EQ(charset.toHost(kDataCp932), std::string(kDataUtf8));
}

TEST(HostFsNameCharsetTest, CharactersTheHostSetLacksDoNotConvert) {
  NameCharset charset("ISO-8859-1");
  ASSERT_FALSE(charset.passesUnchanged());
  EXPECT_EQ(charset.toHost("abc.ari"), std::string("abc.ari"));
  EXPECT_EQ(charset.toHost(kDataCp932), std::nullopt);
}

TEST(HostFsNameCharsetTest, AsciiCodePage932AndUnknownSetsPassBytesUnchanged) {
  for (std::string_view codeset : {"ANSI_X3.4-1968", "ascii", "CP932", "SHIFT_JIS", "Shift_JIS",
                                   "WINDOWS-31J", "SJIS", "no-such-charset", ""}) {
    SCOPED_TRACE(codeset);
    NameCharset charset(codeset);
    EXPECT_TRUE(charset.passesUnchanged());
    EXPECT_EQ(charset.toHost(kDataCp932), std::string(kDataCp932));
    EXPECT_EQ(charset.toHost("\x85\x40\x80\xff"), std::string("\x85\x40\x80\xff"));
  }
}

}  // namespace
}  // namespace ari2xls
