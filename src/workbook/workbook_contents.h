#ifndef ARI2XLS_WORKBOOK_WORKBOOK_CONTENTS_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_CONTENTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/channel_tables.h"
#include "driver/data_set_names.h"

namespace ari2xls {

struct WrittenTable;

/// The rows of the table file: 33, each the block number alone or six cell values.
inline constexpr int kTableSheetRows = 33;
/// The header row of the series sheet, column by column: the two series carry the zero point
/// they were shifted by; the difference, of the series as read, is the same either way.
inline constexpr std::array<std::string_view, 4> kSeriesHeader = {
    "Channel", "Series 1 (shifted)", "Series 2 (shifted)", "Difference (Series 2 - Series 1)"};

/// One kept channel on the series sheet: its number and its three values as the table holds
/// them.
struct SeriesRow {
  int channel = 0;
  std::array<int16_t, 3> values{};  ///< first series, second series, difference
};

/// A number of the data set's facts, under its label.
struct LabelledNumber {
  std::string_view label;
  double value = 0.0;  ///< may be an infinity when the zero point is one
};

/// Everything the workbook of a data set shows, as plain data.
struct WorkbookContents {
  std::string title;  ///< the base name, UTF-8, for the facts and the chart's title
  /// Sheet `table`: row by row, the numbers of the table file's records in their columns.
  std::array<std::vector<int16_t>, kTableSheetRows> tableRows;
  /// Sheet `series`: the 60 kept channels in ascending order.
  std::array<SeriesRow, kReducedChannelCount> seriesRows;
  /// Sheet `data set`, after the name: H1, H5, H2, H3 as the console shows them, then the zero
  /// point.
  std::array<LabelledNumber, 5> labelledNumbers;
};

/// The channel number of row `row` (1 to 60) of the reduced table: 1 to 64 without 25, 32, 39
/// and 46.
int keptChannelNumber(int row);

/// The DOS name of the workbook beside the table file: the table file's name and an `x`.
std::string workbookFileName(const DataSetNames& names);

/// The base name of the data set: the table file's name without the directory and "ari.xls".
std::string_view baseNameOf(const DataSetNames& names);

/// The zero point as the number the workbook shows: the shortest decimal that reads back as the
/// same single-precision value (12.7, not 12.699999809265137).
double zeroPointNumber(float minimum);

/// The workbook's contents for the data set whose table file has just been written.
WorkbookContents buildWorkbookContents(const WrittenTable& table);

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_CONTENTS_H_
