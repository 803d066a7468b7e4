#ifndef ARI2XLS_TESTS_E2E_DATA_SET_H_
#define ARI2XLS_TESTS_E2E_DATA_SET_H_

#include <array>
#include <string>

namespace e2e {

/// One data set as the test writes it: the tokens of the raw channel file and the companion
/// file's first line. An empty token is a null value; it may only open a line.
struct DataSet {
  std::array<std::string, 4> headerWords;  ///< H1 to H4 as written
  std::array<std::string, 64> series1;     ///< channels 1 to 64 of the first series
  std::array<std::string, 64> series2;     ///< channels 1 to 64 of the second series
  std::string companionLine;               ///< the first line of <base>.se, without line end
  std::string lineEnd = "\n";              ///< line end used in both files

  /// The raw channel file: a line of header words, then 8 lines of 8 values per series.
  std::string rawChannelFileText() const;
  /// The companion file: its first line and a line that must never be read.
  std::string companionFileText() const;
  /// The 2055 bytes the table file must hold for this data set.
  std::string expectedTableFile() const;
};

/// Base abc: header words 1 2 3 4, companion 11 22 33 44, first series starting 0.0, 12.7, 3.9,
/// 100.2, 250.5, 7.0 and never below 0.0.
DataSet workedExampleDataSet();
/// Base def: H1 and two channels null, companion 55 66 77 88, minimum -20.0 at channel 32,
/// the 16-bit extremes among the cells, CR LF line ends.
DataSet nullValuesDataSet();
/// Base ghi: every first-series value above 100.0, so the zero point stays at 100.0.
DataSet highValuesDataSet();

/// The raw channel file text `text` with its last value removed (131 values for the worked
/// example): a read fails at the end of the file while it is open.
std::string withoutLastValue(std::string text);

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_DATA_SET_H_
