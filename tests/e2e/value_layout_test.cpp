// One data set's values written in different spellings and laid out in different ways: the
// table and the console must be those of the values themselves. Short plain decimals between
// blanks are read by a quicker path than any other form and layout, so each case puts the
// values where that path starts, stops or hands over: other forms among them, other separators,
// other line ends, record ends at other places, and the edge of the 64 KiB input window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

/// The same decimal value in a form the quick path does not take: with an exponent, a sign and
/// leading and trailing zeros, so that its digits are far more than the short scan's.
std::string longForm(const std::string& token) {
  const double value = std::strtod(token.c_str(), nullptr);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s000%.9fE0", value < 0 ? "-" : "+", std::abs(value));
  return buffer;
}

/// One way to write the raw channel file: from the header words and the 128 channel values in
/// file order, the whole file's text.
struct Layout {
  std::string name;
  std::function<std::string(const std::vector<std::string>& header,
                            const std::vector<std::string>& values)>
      write;
};

/// Names the case in test output.
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

/// `values` joined by `separator`, `perLine` a line, each line ended by `lineEnd`.
std::string lines(const std::vector<std::string>& values, std::size_t perLine,
                  const std::string& separator, const std::string& lineEnd) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += values[i];
    text += (i + 1) % perLine == 0 || i + 1 == values.size() ? lineEnd : separator;
  }
  return text;
}

std::string headerLine(const std::vector<std::string>& header) {
  return lines(header, header.size(), " ", "\n");
}

const Layout kLayouts[] = {
    {"EightBlankSeparatedValuesALine",
     [](const auto& header, const auto& values) {
       return headerLine(header) + lines(values, 8, " ", "\n");
     }},
    {"TabsAndRunsOfBlanks",
     [](const auto& header, const auto& values) {
       return headerLine(header) + lines(values, 8, " \t  ", "\t \n");
     }},
    {"CrLfLineEnds",
     [](const auto& header, const auto& values) {
       return lines(header, 4, " ", "\r\n") + lines(values, 8, " ", "\r\n");
     }},
    {"OneValueALineWithBlankLinesBetween",
     [](const auto& header, const auto& values) {
       return headerLine(header) + lines(values, 1, "", "\n  \n");
     }},
    {"AllValuesOnOneLineWithoutALineEnd",
     [](const auto& header, const auto& values) {
       return headerLine(header) + lines(values, values.size(), " ", "");
     }},
    {"CommasBetweenValues",
     [](const auto& header, const auto& values) {
       return headerLine(header) + lines(values, 8, ", ", ",\n");
     }},
    {"EveryValueInALongForm",
     [](const auto& header, const auto& values) {
       std::vector<std::string> written;
       for (const std::string& value : values) written.push_back(longForm(value));
       return headerLine(header) + lines(written, 8, " ", "\n");
     }},
    {"EveryThirdValueInALongForm",
     [](const auto& header, const auto& values) {
       std::vector<std::string> written;
       for (std::size_t i = 0; i < values.size(); ++i) {
         written.push_back(i % 3 == 1 ? longForm(values[i]) : values[i]);
       }
       return headerLine(header) + lines(written, 8, " ", "\n");
     }},
    {"ValuesAcrossTheEdgeOfTheInputWindow",
     [](const auto& header, const auto& values) {
       // The values start a few bytes before the first 64 KiB of the file end, so that the
       // window ends inside a value and the rest of the line comes with the next read.
       std::string text = headerLine(header);
       text += std::string(64 * 1024 - text.size() - 11, ' ');  // up to "0.0 12.7 3."
       return text + lines(values, values.size(), " ", "\n");
     }},
};

/// Conversions of one data set whose raw channel file is written as the case says.
class ValueLayoutTest : public E2eTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(ValueLayoutTest, TableIsThatOfTheValuesThemselves) {
  const DataSet set = workedExampleDataSet();
  std::vector<std::string> header(set.headerWords.begin(), set.headerWords.end());
  std::vector<std::string> values(set.series1.begin(), set.series1.end());
  values.insert(values.end(), set.series2.begin(), set.series2.end());
  writeMapFile("abc.ari", GetParam().write(header, values));
  writeMapFile("abc.se", set.companionFileText());

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ValueLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
