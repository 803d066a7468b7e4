#include "batch/data_set_operand.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "charset/charset_converter.h"
#include "hostfs/host_path_names.h"

namespace ari2xls {
namespace {

struct OperandCase {
  std::string operand;
  std::string directory;  ///< empty: the operand names no data set
  std::string baseName;   ///< or the reason it is skipped
};

TEST(DataSetOperandTest, DirectoryAndBaseNameOrWhyNot) {
  const OperandCase cases[] = {
      {"/srv/lab/run7/abc.ari", "/srv/lab/run7", "abc"},
      {"run7/ABC.ARI", "run7", "ABC"},
      {"abc.Ari", ".", "abc"},
      {"/abc.ari", "/", "abc"},
      {"abc.ari.ari", ".", "abc.ari"},
      {"abcdefghijkl.ari", ".", "abcdefghijkl"},
      {"\x83\x5c.ari", ".", "\x83\x5c"},  // ソ: its trail byte is no backslash
      {"\x83\x7c"
       "x.ari",
       ".",
       "\x83\x7c"
       "x"},  // ポ: no bar either
      {"abcdefghijklm.ari", "", "more than 12 bytes before .ari"},
      {"abc.se", "", "not a .ari file"},
      {"abc", "", "not a .ari file"},
      {"run7/", "", "not a .ari file"},
      {"run7/.ari", "", "no base name before .ari"},
      {"a b.ari", "", "the base name holds a blank"},
      {"a,b.ari", "", "the base name holds a comma"},
      {"a'b.ari", "", "the base name holds an apostrophe"},
      {"a\"b.ari", "", "the base name holds a quotation mark"},
      {"a*b.ari", "", "the base name holds a character file names may not hold"},
      {"a\tb.ari", "", "the base name holds a character file names may not hold"},
  };
  // '\' and a drive's "X:" are characters of a POSIX name, and separate folders on Windows.
  const bool windowsPaths = hostNameStart("a\\b.ari") != 0;
  const OperandCase hostCases[] = {
      windowsPaths
          ? OperandCase{"a\\b.ari", "a", "b"}
          : OperandCase{"a\\b.ari", "", "the base name holds a character file names may not hold"},
      windowsPaths
          ? OperandCase{"a:b.ari", "a:", "b"}
          : OperandCase{"a:b.ari", "", "the base name holds a character file names may not hold"},
  };
  CharsetConverter bytes("ANSI_X3.4-1968");
  std::vector<OperandCase> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(hostCases), std::end(hostCases));
  for (const OperandCase& c : all) {
    std::string reason;
    std::optional<DataSetOperand> set = dataSetOfOperand(c.operand, bytes, reason);
    if (c.directory.empty()) {
      EXPECT_FALSE(set) << c.operand;
      EXPECT_EQ(reason, c.baseName) << c.operand;
    } else {
      ASSERT_TRUE(set) << c.operand << ": " << reason;
      EXPECT_EQ(set->directory, c.directory) << c.operand;
      EXPECT_EQ(set->baseName, c.baseName) << c.operand;
    }
  }
}

TEST(DataSetOperandTest, NamesInUtf8ConvertBothWaysOrAreSkipped) {
  CharsetConverter utf8("UTF-8");
  if (utf8.passesThrough()) GTEST_SKIP() << "iconv cannot convert UTF-8 here";
  std::string reason;
  // データ: three characters, six bytes in code page 932 although nine in UTF-8.
  std::optional<DataSetOperand> set =
      dataSetOfOperand("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.ari", utf8, reason);
  ASSERT_TRUE(set) << reason;
  EXPECT_EQ(set->baseName, "\x83\x66\x81\x5b\x83\x5e");
  // The raw channel file is the operand's own entry, in the host's bytes.
  EXPECT_EQ(set->fileName, "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.ari");
  // Seven double-byte characters are 14 bytes: too long, never cut.
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "\xe3\x83\x87";
  EXPECT_FALSE(dataSetOfOperand(seven + ".ari", utf8, reason));
  EXPECT_EQ(reason, "more than 12 bytes before .ari");
  EXPECT_FALSE(dataSetOfOperand("caf\xc3\xa9.ari", utf8, reason));
  EXPECT_EQ(reason, "the base name does not convert to code page 932");
  EXPECT_FALSE(dataSetOfOperand("\xff.ari", utf8, reason)) << "not UTF-8 at all";
}

}  // namespace
}  // namespace ari2xls
