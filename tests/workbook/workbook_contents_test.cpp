#include "workbook/workbook_contents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "charset/charset_converter.h"
#include "datafiles/reduced_table_file.h"
#include "driver/table_file_listener.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

// A reduced table whose cells differ from one another: row r of column k holds
// (k * 1000 + r) + 0.7, negated in odd rows, so a cell in the wrong place or a value rounded
// instead of truncated shows.
ReducedTable distinctTable() {
  ReducedTable table;
  for (int row = 1; row <= kReducedChannelCount; ++row) {
    for (int column = 1; column <= 3; ++column) {
      float value = static_cast<float>(column * 1000 + row) + 0.7f;
      table.at(row, column) = row % 2 == 1 ? -value : value;
    }
  }
  return table;
}

DataSetNames namesOf(std::string_view base) {
  BaseNameField field;
  field.assign(base);
  DataSetNames names;
  buildDataSetNames(field, names);
  return names;
}

// The numbers of each record of the table file that writeReducedTableFile writes for `table`.
std::vector<std::vector<int16_t>> tableFileNumbers(const ReducedTable& table) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  writeReducedTableFile(units, "d:\\data\\map\\abcari.xls", table);
  std::vector<std::vector<int16_t>> records;
  std::istringstream text(files.files.at("d:\\data\\map\\abcari.xls").bytes);
  for (std::string line; std::getline(text, line);) {
    std::istringstream fields(line);
    std::vector<int16_t>& numbers = records.emplace_back();
    for (int value; fields >> value;) numbers.push_back(static_cast<int16_t>(value));
  }
  return records;
}

TEST(WorkbookContentsTest, TableSheetHoldsTheNumbersOfTheTableFileInTheSamePlaces) {
  const ReducedTable table = distinctTable();
  const HeaderWords header;
  const DataSetNames names = namesOf("abc");
  WorkbookContents contents = buildWorkbookContents(WrittenTable{names, header, 0.0f, table});

  std::vector<std::vector<int16_t>> expected = tableFileNumbers(table);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kTableSheetRows));
  for (int row = 0; row < kTableSheetRows; ++row) {
    EXPECT_EQ(contents.tableRows[row], expected[row]) << "row " << row + 1;
  }
  EXPECT_EQ(contents.tableRows[11], std::vector<int16_t>{2});
  EXPECT_EQ(contents.tableRows[1][0], -1001);  // channel 1 of the first series, truncated
  EXPECT_EQ(contents.tableRows[32][5], 3060);  // channel 64 of the difference
}

TEST(WorkbookContentsTest, SeriesRowsCarryTheKeptChannelNumbersAndTheTableValues) {
  ReducedTable table = distinctTable();
  // Values beyond 16 bits stand as the table file holds them.
  table.at(2, 2) = 40000.0f;
  table.at(3, 3) = -0.7f;
  const HeaderWords header;
  const DataSetNames names = namesOf("abc");
  WorkbookContents contents = buildWorkbookContents(WrittenTable{names, header, 0.0f, table});

  const struct {
    int row;
    int channel;
  } kChannels[] = {{1, 1},   {24, 24}, {25, 26}, {30, 31}, {31, 33},
                   {36, 38}, {37, 40}, {42, 45}, {43, 47}, {60, 64}};
  for (const auto& c : kChannels) {
    EXPECT_EQ(keptChannelNumber(c.row), c.channel) << "row " << c.row;
    EXPECT_EQ(contents.seriesRows[c.row - 1].channel, c.channel) << "row " << c.row;
  }
  for (int row = 1; row <= kReducedChannelCount; ++row) {
    for (int column = 1; column <= 3; ++column) {
      EXPECT_EQ(contents.seriesRows[row - 1].values[column - 1], cellToInt16(table.at(row, column)))
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(contents.seriesRows[1].values[1], 32767);
  EXPECT_EQ(contents.seriesRows[2].values[2], 0);
}

TEST(WorkbookContentsTest, LabelledNumbersAreTheShownHeaderWordsAndTheZeroPoint) {
  HeaderWords header;
  header.h1 = 1;
  header.h2 = 2;
  header.h3 = -32768;
  header.h4 = 4;
  header.h5 = 32767;
  const ReducedTable table;
  const DataSetNames names = namesOf("abc");
  WorkbookContents contents = buildWorkbookContents(WrittenTable{names, header, 12.7f, table});

  ASSERT_EQ(contents.labelledNumbers.size(), 5u);
  const char* labels[] = {"H1", "H5", "H2", "H3", "Zero point"};
  const double values[] = {1, 32767, 2, -32768, 12.7};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(contents.labelledNumbers[i].label, labels[i]);
    EXPECT_EQ(contents.labelledNumbers[i].value, values[i]) << labels[i];
  }
}

TEST(WorkbookContentsTest, ZeroPointIsTheShortestDecimalOfTheSingleValue) {
  const struct {
    float minimum;
    double shown;
  } kCases[] = {
      {100.0f, 100.0},
      {-20.0f, -20.0},
      {12.7f, 12.7},
      {0.1f, 0.1},
      {-0.0f, -0.0},
      {3.4028235e38f, 3.4028235e38},
      {-std::numeric_limits<float>::infinity(), -std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : kCases) EXPECT_EQ(zeroPointNumber(c.minimum), c.shown) << c.minimum;
  EXPECT_TRUE(std::signbit(zeroPointNumber(-0.0f)));
}

TEST(WorkbookContentsTest, NamesComeFromTheTableFileName) {
  const struct {
    const char* typed;
    const char* workbook;
    const char* base;
    const char* title;
  } kCases[] = {
      {"abc", "d:\\data\\map\\abcari.xlsx", "abc", "abc"},
      {"abcdefghijkl", "d:\\data\\map\\abcdefghijklari.xlsx", "abcdefghijkl", "abcdefghijkl"},
      {"abc.ari", "d:\\data\\map\\abc.ariari.xlsx", "abc.ari", "abc.ari"},
      {"=1+1", "d:\\data\\map\\=1+1ari.xlsx", "=1+1", "=1+1"},
      // ソ is 83 5C in code page 932; the title is UTF-8.
      {"\x83\x5c"
       "1",
       "d:\\data\\map\\\x83\x5c"
       "1ari.xlsx",
       "\x83\x5c"
       "1",
       "\xe3\x82\xbd"
       "1"},
      // 0x80 is no character of code page 932: the title shows it as ?.
      {"a\x80z", "d:\\data\\map\\a\x80zari.xlsx", "a\x80z", "a?z"},
  };
  for (const auto& c : kCases) {
    const DataSetNames names = namesOf(c.typed);
    EXPECT_EQ(workbookFileName(names), c.workbook);
    EXPECT_EQ(baseNameOf(names), c.base);
    const HeaderWords header;
    const ReducedTable table;
    EXPECT_EQ(buildWorkbookContents(WrittenTable{names, header, 0.0f, table}).title, c.title);
  }
}

TEST(WorkbookContentsTest, AnAsciiNameIsItsOwnUtf8) {
  // The title of an ASCII name is taken as it stands, without the converter: that is what the
  // converter makes of each such byte.
  CharsetConverter converter("UTF-8");
  for (int c = 1; c < 0x80; ++c) {
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(converter.toHostExactly(byte), byte) << "byte " << c;
  }
}

}  // namespace
}  // namespace ari2xls
