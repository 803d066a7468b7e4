/*
 * Runs buildDataSetNames() over typed base names and compares the whole fixed-length results,
 * padding included. The stem ends at the first blank of the twelve-byte field, and the three file
 * names add their endings to it, while the search text takes the field as typed. The other tests
 * spell out the padding and check the field's initial bytes.
 */
#include "driver/data_set_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ari2xls {
namespace {

// Also cuts text longer than `length`; the longest name expected here is 12 + 12 + 7 = 31 bytes,
// within 33.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

struct NamesCase {
  const char* what;
  std::string field;  // the 12 bytes of the typed base name field
  std::string stem;
};

TEST(DataSetNamesTest, BuildsTheThreeNamesFromTheStem) {
  const std::string dir = "d:\\data\\map\\";
  // A leading blank gives an empty stem, so the table name there is d:\data\map\ari.xls.
  const NamesCase cases[] = {
      {"short name", padded("abc", 12), dir + "abc"},
      {"twelve bytes fill the field", "abcdefghijkl", dir + "abcdefghijkl"},
      {"typed with its ending", padded("abc.ari", 12), dir + "abc.ari"},
      {"inner blank ends the stem", padded("ab cd", 12), dir + "ab"},
      {"leading blank leaves the directory", padded(" abc", 12), dir},
      {"tab is no blank", padded("a\tb", 12), dir + "a\tb"},
      {"twelve nul bytes stay in the stem", std::string(12, '\0'), dir + std::string(12, '\0')},
      {"shift_jis bytes are no blank", padded("\x83\x66\x81\x5b", 12), dir + "\x83\x66\x81\x5b"},
  };
  for (const NamesCase& c : cases) {
    BaseNameField field;
    // The view carries its length, so the case of twelve NUL bytes is not taken for an empty
    // string.
    field.assign(std::string_view(c.field));
    DataSetNames names;
    buildDataSetNames(field, names);
    // Blanks inside the field stay here: 12 directory bytes, 12 field bytes and 6 blanks make 30.
    EXPECT_EQ(names.searchText.view(), dir + c.field + "      ") << c.what;
    EXPECT_EQ(names.companionFileName.view(), padded(c.stem + ".se", 32)) << c.what;
    EXPECT_EQ(names.rawChannelFileName.view(), padded(c.stem + ".ari", 33)) << c.what;
    EXPECT_EQ(names.tableFileName.view(), padded(c.stem + "ari.xls", 33)) << c.what;
    EXPECT_EQ(field.view(), c.field) << "the field is never changed: " << c.what;
  }
}

TEST(DataSetNamesTest, NamesAreBlankPaddedToTheirLengths) {
  BaseNameField field;
  field.assign("abc");
  DataSetNames names;
  buildDataSetNames(field, names);
  // 12 + 3 + 4 = 19 bytes of name and 14 blanks make 33.
  EXPECT_EQ(names.rawChannelFileName.view(), "d:\\data\\map\\abc.ari" + std::string(14, ' '));
  EXPECT_EQ(names.companionFileName.view(), "d:\\data\\map\\abc.se" + std::string(14, ' '));
  EXPECT_EQ(names.tableFileName.view(), "d:\\data\\map\\abcari.xls" + std::string(11, ' '));
}

TEST(DataSetNamesTest, FieldStartsAsTwelveNulBytes) {
  BaseNameField field;
  EXPECT_EQ(field.view(), std::string(12, '\0'));
}

}  // namespace
}  // namespace ari2xls
