#include "charset/charset_converter.h"

#include <gtest/gtest.h>

#include <string>

namespace ari2xls {
namespace {

// "d:\data\map\にある" in code page 932 and in UTF-8.
const std::string kPathCp932 = "d:\\data\\map\\\x82\xc9\x82\xa0\x82\xe9";
const std::string kPathUtf8 = "d:\\data\\map\\\xe3\x81\xab\xe3\x81\x82\xe3\x82\x8b";
// "ﾌﾟﾛ" (half-width katakana, one byte each in code page 932).
const std::string kHalfWidthCp932 = "\xcc\xdf\xdb";
const std::string kHalfWidthUtf8 = "\xef\xbe\x8c\xef\xbe\x9f\xef\xbe\x9b";

TEST(CharsetConverterTest, ConvertsBetweenCodePage932AndUtf8) {
  CharsetConverter converter("UTF-8");
  EXPECT_FALSE(converter.passesThrough());
  EXPECT_EQ(converter.toHost(kPathCp932), kPathUtf8);
  EXPECT_EQ(converter.fromHost(kPathUtf8), kPathCp932);
  EXPECT_EQ(converter.toHost(kHalfWidthCp932), kHalfWidthUtf8);
  EXPECT_EQ(converter.fromHost(kHalfWidthUtf8), kHalfWidthCp932);
  // 0x5C and 0x7E stay a backslash and a tilde, never a yen sign or an overline.
  EXPECT_EQ(converter.toHost("\\~"), "\\~");
  EXPECT_EQ(converter.fromHost("\\~"), "\\~");
  EXPECT_EQ(converter.toHost(""), "");
}

TEST(CharsetConverterTest, BytesThatDoNotConvertPassUnchanged) {
  CharsetConverter converter("UTF-8");
  // 0xFF is no code page 932 character; the text around it still converts.
  EXPECT_EQ(converter.toHost("a\xff" + kHalfWidthCp932), "a\xff" + kHalfWidthUtf8);
  // A lead byte at the very end has no second byte.
  EXPECT_EQ(converter.toHost(kHalfWidthCp932 + "\x82"), kHalfWidthUtf8 + "\x82");
  // An invalid UTF-8 byte, and "é", which code page 932 does not have.
  EXPECT_EQ(converter.fromHost("x\xffy"), "x\xffy");
  EXPECT_EQ(converter.fromHost("caf\xc3\xa9" + kHalfWidthUtf8), "caf\xc3\xa9" + kHalfWidthCp932);
}

TEST(CharsetConverterTest, TypedCharactersThatDoNotConvertBecomeQuestionMarks) {
  CharsetConverter converter("UTF-8");
  const struct {
    std::string typed;
    std::string expected;
  } cases[] = {
      {kPathUtf8 + kHalfWidthUtf8, kPathCp932 + kHalfWidthCp932},
      // "é" (C3 A9) would read as the half-width katakana ﾃｩ: one character, one '?'.
      {"caf\xc3\xa9", "caf?"},
      {"\xc3\xa9" + kHalfWidthUtf8 + "\xc3\xa9", "?" + kHalfWidthCp932 + "?"},
      // Four bytes, one character: "😀".
      {"a\xf0\x9f\x98\x80"
       "b",
       "a?b"},
      // Bytes that are no UTF-8 character, each one on its own.
      {"x\xff\xfey", "x??y"},
      // A character cut off at the end of the line.
      {"ab\xe3\x81", "ab??"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(converter.typedFromHost(c.typed), c.expected) << c.typed;
  }
  CharsetConverter passThrough("ANSI_X3.4-1968");
  EXPECT_EQ(passThrough.typedFromHost("caf\xc3\xa9"), "caf\xc3\xa9");
}

TEST(CharsetConverterTest, LongTextConvertsWhole) {
  CharsetConverter converter("UTF-8");
  std::string cp932;
  std::string utf8;
  for (int i = 0; i < 3000; ++i) {
    cp932 += kPathCp932;
    utf8 += kPathUtf8;
  }
  EXPECT_EQ(converter.toHost(cp932), utf8);
  EXPECT_EQ(converter.fromHost(utf8), cp932);
}

TEST(CharsetConverterTest, AsciiShiftJisAndUnknownSetsPassThrough) {
  for (const char* codeset : {"ANSI_X3.4-1968", "ascii", "SHIFT_JIS", "SJIS", "CP932",
                              "WINDOWS-31J", "", "NO-SUCH-SET"}) {
    SCOPED_TRACE(codeset);
    CharsetConverter converter(codeset);
    EXPECT_TRUE(converter.passesThrough());
    EXPECT_EQ(converter.toHost(kPathCp932 + "\xff"), kPathCp932 + "\xff");
    EXPECT_EQ(converter.fromHost(kPathUtf8), kPathUtf8);
  }
}

}  // namespace
}  // namespace ari2xls
