/*
 * Gathers a data set's numbers and name into plain data for the workbook's sheets.
 * buildWorkbookContents draws it all from one written table: block rows and series rows read the
 * same reduced cells in two layouts, and the title is the base name cut from the table file's
 * name. No state is kept between calls.
 */
#include "workbook/workbook_contents.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "charset/charset_converter.h"
#include "driver/table_file_listener.h"
#include "recordio/fixed_text.h"

namespace ari2xls {
namespace {

constexpr std::string_view kTableEnding = "ari.xls";
constexpr int kBlocks = 3;
constexpr int kRowsPerBlock = 10;
constexpr int kCellsPerRow = 6;

/// The base name in UTF-8, as a workbook holds text: its code page 932 bytes converted, or,
/// where a byte does not convert, every byte outside ASCII shown as `?`.
std::string utf8Title(std::string_view cp932) {
  // ASCII is the same in both, and a converter costs more to open than the rest of the
  // workbook's contents take.
  if (std::all_of(cp932.begin(), cp932.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(cp932);
  }
  CharsetConverter converter("UTF-8");
  if (std::optional<std::string> utf8 = converter.toHostExactly(cp932)) return *utf8;
  std::string title(cp932);
  // Works byte by byte, so a two-byte character whose second byte is below 0x80 keeps that byte:
  // 0x83 0x41 becomes `?A`.
  for (char& c : title) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return title;
}

}  // namespace

int keptChannelNumber(int row) {
  int channel = row;
  // Each test sees the channel as already shifted, so the list must stay ascending: row 31 becomes
  // 32 at the first step and 33 at the second, and row 60 ends at 64.
  for (int excluded : {25, 32, 39, 46}) {
    if (channel >= excluded) ++channel;
  }
  return channel;
}

std::string workbookFileName(const DataSetNames& names) {
  return std::string(trimBlanksAndNuls(names.tableFileName.view())) + "x";
}

std::string_view baseNameOf(const DataSetNames& names) {
  std::string_view name = trimBlanksAndNuls(names.tableFileName.view());
  // The trimmed name must be at least as long as the directory and the ending together, as a view
  // may not be cut by more than it holds.
  name.remove_prefix(kDataDirectory.size());
  name.remove_suffix(kTableEnding.size());
  return name;
}

double zeroPointNumber(float minimum) {
  char digits[64];
  // The float overload gives the short digits; one char stays free for the terminator that strtod
  // needs.
  auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, minimum);
  if (error != std::errc()) return minimum;
  *end = '\0';
  return std::strtod(digits, nullptr);
}

WorkbookContents buildWorkbookContents(const WrittenTable& table) {
  WorkbookContents contents;
  contents.title = utf8Title(baseNameOf(table.names));

  int record = 0;
  for (int16_t block = 1; block <= kBlocks; ++block) {
    contents.tableRows[record++] = {block};
    for (int row = 1; row <= kRowsPerBlock; ++row) {
      std::vector<int16_t>& cells = contents.tableRows[record++];
      for (int m = 1; m <= kCellsPerRow; ++m) {
        // Row 2, cell 3 reads entry 9 of the block's column; row 10, cell 6 reads entry 60.
        cells.push_back(cellToInt16(table.reduced.at((row - 1) * kCellsPerRow + m, block)));
      }
    }
  }

  for (int row = 1; row <= kReducedChannelCount; ++row) {
    SeriesRow& series = contents.seriesRows[row - 1];
    series.channel = keptChannelNumber(row);
    for (int column = 1; column <= 3; ++column) {
      series.values[column - 1] = cellToInt16(table.reduced.at(row, column));
    }
  }

  contents.labelledNumbers = {{
      {"H1", static_cast<double>(table.header.h1)},
      {"H5", static_cast<double>(table.header.h5)},
      {"H2", static_cast<double>(table.header.h2)},
      {"H3", static_cast<double>(table.header.h3)},
      {"Zero point", zeroPointNumber(table.minimum)},
  }};
  return contents;
}

}  // namespace ari2xls
