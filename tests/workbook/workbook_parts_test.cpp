/*
 * Checks the XML of a workbook's parts by reading it back with regular expressions and comparing
 * it with the contents it was made from. distinctContents() gives numbers that can be recognised,
 * filled() runs one append function on them, and cellsOf() turns a sheet's XML into a map from
 * cell reference to value. The shared string indexes expected in the sheets, such as s4 or s10,
 * are positions in the list that the shared strings test expects, so the two must change together.
 * The last test looks at the table of parts itself.
 */
#include "workbook/workbook_parts.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ari2xls {
namespace {

std::string xmlText(std::string_view text) {
  PartText out;
  appendXmlText(text, out);
  return std::string(out.view());
}

TEST(WorkbookPartsTest, TextIsEscapedSoThatAReaderShowsItAsItIs) {
  // An escape is _x, four hexadecimal digits and a closing underscore. Where the text already has
  // that form, its first underscore becomes _x005F_, so _x0041_ is written as _x005F_x0041_ and a
  // reader gives back those seven characters instead of an A.
  const struct {
    std::string text;
    std::string xml;
  } kCases[] = {
      {"abc", "abc"},
      {"=1+1", "=1+1"},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"\xe3\x82\xbd"
       "1",
       "\xe3\x82\xbd"
       "1"},  // UTF-8 stays as it is
      {std::string("a\x01z\x1f", 4), "a_x0001_z_x001F_"},
      {"a\rb", "a_x000D_b"},  // a reader would take a bare CR for a LF
      {"tab\there", "tab\there"},
      {std::string("nul\0", 4), "nul_x0000_"},
      // What a reader would take for an escape is escaped itself; nothing else with _x is.
      {"_x0041_", "_x005F_x0041_"},
      {"x_xabCD_y", "x_x005F_xabCD_y"},
      {"_x004_", "_x004_"},
      {"_x00G1_", "_x00G1_"},
      {"_x0041", "_x0041"},
      {"__x0041__", "__x005F_x0041__"},
  };
  for (const auto& c : kCases) EXPECT_EQ(xmlText(c.text), c.xml) << c.text;
}

/// The contents of a data set whose every number is told apart by its value.
WorkbookContents distinctContents() {
  WorkbookContents contents;
  contents.title = "abc";
  for (int row = 0; row < kTableSheetRows; ++row) {
    // Rows 0, 11 and 22 hold one number each: 1, 2 and 3. Any other row holds six, from row * 10
    // to row * 10 + 5, so row 32 ends with 325, which the sheet test looks for in F33.
    if (row % 11 == 0) {
      contents.tableRows[row] = {static_cast<int16_t>(row / 11 + 1)};
    } else {
      for (int m = 0; m < 6; ++m)
        contents.tableRows[row].push_back(static_cast<int16_t>(row * 10 + m));
    }
  }
  for (int i = 0; i < kReducedChannelCount; ++i) {
    // The third value is the lowest 16-bit number in the first row and the highest in the others,
    // so both ends of the range get written. Index i lands in sheet row i + 2 under the headings:
    // index 59 gives 64, -59, 1059 and 32767 in row 61.
    contents.seriesRows[i] = {keptChannelNumber(i + 1),
                              {static_cast<int16_t>(-i), static_cast<int16_t>(1000 + i),
                               static_cast<int16_t>(i == 0 ? -32768 : 32767)}};
  }
  // The order is that of columns B to F on the data set sheet, and the zero point has to stay at
  // index 4, where the shared strings test overwrites it.
  contents.labelledNumbers = {
      {{"H1", 1}, {"H5", 22}, {"H2", -32768}, {"H3", 3}, {"Zero point", 12.7}}};
  return contents;
}

std::string filled(void (*fill)(const WorkbookContents&, PartText&),
                   const WorkbookContents& contents) {
  PartText out;
  fill(contents, out);
  return std::string(out.view());
}

/// The value of each cell of a sheet's text, keyed by its reference: `v` for a number, `s` and
/// the index for a shared string, a `*` after either for the bold style.
std::map<std::string, std::string> cellsOf(const std::string& sheet) {
  std::map<std::string, std::string> cells;
  // The pattern allows the attributes in this order only. A cell written in another way is not
  // matched and is then missing from the map, which the checks of its size bring to light.
  static const std::regex kCell(
      R"re(<c r="([A-Z]+[0-9]+)"( s="1")?( t="s")?><v>([^<]*)</v></c>)re");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), kCell);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // An optional group that took no part in the match reports matched as false, and that tells a
    // number from a shared string. A bold cell with shared string 0 becomes s0*, a plain cell with
    // the number 10 becomes v10.
    std::string value = (m[3].matched ? "s" : "v") + m[4].str() + (m[2].matched ? "*" : "");
    EXPECT_TRUE(cells.emplace(m[1].str(), value).second) << "cell " << m[1] << " twice";
  }
  return cells;
}

TEST(WorkbookPartsTest, TheSheetsHoldEveryNumberInItsCell) {
  const WorkbookContents contents = distinctContents();
  const std::map<std::string, std::string> table = cellsOf(filled(appendTableSheet, contents));
  // Three rows of one number and thirty of six make 183 cells. With the total fixed, a stray cell
  // shows even if no line below names it.
  EXPECT_EQ(table.size(), 3u + 30u * 6u);
  EXPECT_EQ(table.at("A1"), "v1");
  EXPECT_EQ(table.at("A12"), "v2");
  EXPECT_EQ(table.at("A23"), "v3");
  EXPECT_EQ(table.count("B1"), 0u);
  EXPECT_EQ(table.at("A2"), "v10");
  EXPECT_EQ(table.at("F33"), "v325");

  // The series sheet holds the four columns and nothing beside them.
  const std::map<std::string, std::string> series = cellsOf(filled(appendSeriesSheet, contents));
  EXPECT_EQ(series.size(), 4u + 60u * 4u);
  const char* kSeries[][2] = {{"A1", "s0*"},   {"B1", "s1*"},    {"C1", "s2*"},     {"D1", "s3*"},
                              {"A2", "v1"},    {"B2", "v0"},     {"D2", "v-32768"}, {"A61", "v64"},
                              {"B61", "v-59"}, {"C61", "v1059"}, {"D61", "v32767"}};
  for (const auto& [cell, value] : kSeries) EXPECT_EQ(series.at(cell), value) << cell;

  const std::map<std::string, std::string> dataSet = cellsOf(filled(appendDataSetSheet, contents));
  const std::map<std::string, std::string> kDataSet = {
      {"A1", "s4*"}, {"B1", "s5*"},     {"C1", "s6*"}, {"D1", "s7*"},
      {"E1", "s8*"}, {"F1", "s9*"},     {"A2", "s10"}, {"B2", "v1"},
      {"C2", "v22"}, {"D2", "v-32768"}, {"E2", "v3"},  {"F2", "v12.7"}};
  EXPECT_EQ(dataSet, kDataSet);
}

TEST(WorkbookPartsTest, TheSharedStringsAreThoseTheCellsName) {
  WorkbookContents contents = distinctContents();
  contents.title = "a&b";
  // An infinite zero point has no numeral to put in a cell, so it is expected as a shared string.
  // The eleven fixed strings, with the title last, take indexes 0 to 10, which makes the added one
  // s11.
  const struct {
    double zeroPoint;
    const char* cell;
    std::vector<std::string> strings;
  } kCases[] = {
      {12.7, "v12.7", {}},
      {-std::numeric_limits<double>::infinity(), "s11", {"-Infinity"}},
      {std::numeric_limits<double>::infinity(), "s11", {"Infinity"}},
  };
  for (const auto& c : kCases) {
    contents.labelledNumbers[4].value = c.zeroPoint;
    EXPECT_EQ(cellsOf(filled(appendDataSetSheet, contents)).at("F2"), c.cell) << c.zeroPoint;

    const std::string sst = filled(appendSharedStrings, contents);
    std::vector<std::string> strings;
    // The text is compared in its escaped form, and a bare < inside it would keep the string from
    // matching at all.
    static const std::regex kString(R"re(<si><t>([^<]*)</t></si>)re");
    for (auto it = std::sregex_iterator(sst.begin(), sst.end(), kString);
         it != std::sregex_iterator(); ++it) {
      strings.push_back((*it)[1].str());
    }
    std::vector<std::string> expected = {"Channel",
                                         "Series 1 (shifted)",
                                         "Series 2 (shifted)",
                                         "Difference (Series 2 - Series 1)",
                                         "Name",
                                         "H1",
                                         "H5",
                                         "H2",
                                         "H3",
                                         "Zero point",
                                         "a&amp;b"};
    expected.insert(expected.end(), c.strings.begin(), c.strings.end());
    EXPECT_EQ(strings, expected) << c.zeroPoint;
    // Both counts equal the length of the list: 11 for a finite zero point, 12 for an infinite
    // one.
    const std::string count = std::to_string(expected.size());
    EXPECT_NE(sst.find("count=\"" + count + "\" uniqueCount=\"" + count + "\""), std::string::npos)
        << sst;
  }
}

TEST(WorkbookPartsTest, TheChartCachesTheValuesOfTheRangesItNames) {
  WorkbookContents contents = distinctContents();
  contents.title = "a<b";
  const std::string chart = filled(appendChart, contents);
  EXPECT_NE(chart.find("<c:scatterChart>"), std::string::npos);
  EXPECT_NE(chart.find("<c:f>'data set'!$A$2</c:f><c:strCache><c:ptCount val=\"1\"/>"
                       "<c:pt idx=\"0\"><c:v>a&lt;b</c:v>"),
            std::string::npos);
  // Each range with the values its cells hold, in order.
  static const std::regex kRange(
      R"re(<c:f>series!\$([A-D])\$2:\$\1\$61</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="60"/>((?:<c:pt idx="[0-9]+"><c:v>-?[0-9]+</c:v></c:pt>)*)</c:numCache>)re");
  // The range pattern accepts a cache only if its whole content is a run of such points; this one
  // then takes the points apart one by one.
  static const std::regex kPoint(R"re(<c:pt idx="([0-9]+)"><c:v>(-?[0-9]+)</c:v></c:pt>)re");
  std::string ranges;
  for (auto it = std::sregex_iterator(chart.begin(), chart.end(), kRange);
       it != std::sregex_iterator(); ++it) {
    const char column = (*it)[1].str()[0];
    ranges += column;
    const std::string points = (*it)[2].str();
    int index = 0;
    for (auto p = std::sregex_iterator(points.begin(), points.end(), kPoint);
         p != std::sregex_iterator(); ++p, ++index) {
      // Point 0 belongs to sheet row 2, the first under the headings, and so to seriesRows[0].
      // Column A is the channel, and B, C and D are values 0, 1 and 2.
      const SeriesRow& row = contents.seriesRows[index];
      const int value = column == 'A' ? row.channel : row.values[column - 'B'];
      EXPECT_EQ((*p)[1].str(), std::to_string(index)) << column;
      EXPECT_EQ((*p)[2].str(), std::to_string(value)) << column << " point " << index;
    }
    EXPECT_EQ(index, 60) << column;
  }
  EXPECT_EQ(ranges, "ABACAD") << "each series: the channels, then its own column";
  std::size_t xValues = 0;
  // Moving one past each hit keeps find from returning the same place again.
  for (std::size_t at = 0;
       (at = chart.find("<c:xVal><c:numRef><c:f>series!$A$2:$A$61</c:f>", at)) != std::string::npos;
       ++at) {
    ++xValues;
  }
  EXPECT_EQ(xValues, 3u) << "the channel numbers are each series' x values";
  for (const char* name : {"$B$1", "$C$1", "$D$1"}) {
    EXPECT_NE(chart.find(std::string("<c:f>series!") + name + "</c:f>"), std::string::npos);
  }
}

TEST(WorkbookPartsTest, EveryPartTheArchiveHoldsIsNamedByTheContentTypesOrARelationship) {
  std::set<std::string> names;
  std::string fixedText;
  for (const WorkbookPart& part : kWorkbookParts) {
    EXPECT_TRUE(names.insert(std::string(part.name)).second) << part.name << " twice";
    // A part has either fixed text or a function that fills it. Both together or neither would
    // make the two sides equal and fail here.
    EXPECT_NE(part.text.empty(), part.fill == nullptr) << part.name;
    fixedText += part.text;
  }
  // Readers look for the content types first.
  EXPECT_EQ(kWorkbookParts[0].name, "[Content_Types].xml");
  for (const std::string& name : names) {
    // The content types part does not list itself, and relationship parts are commonly typed by
    // their extension, so neither is looked up by name.
    if (name == "[Content_Types].xml" || name.ends_with(".rels")) continue;
    EXPECT_NE(fixedText.find("PartName=\"/" + name + "\""), std::string::npos) << name;
  }
  for (const char* target :
       {"Target=\"xl/workbook.xml\"", "Target=\"worksheets/sheet1.xml\"",
        "Target=\"worksheets/sheet2.xml\"", "Target=\"worksheets/sheet3.xml\"",
        "Target=\"styles.xml\"", "Target=\"sharedStrings.xml\"",
        "Target=\"../drawings/drawing1.xml\"", "Target=\"../charts/chart1.xml\"",
        "Target=\"docProps/core.xml\"", "Target=\"docProps/app.xml\""}) {
    EXPECT_NE(fixedText.find(target), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace ari2xls
