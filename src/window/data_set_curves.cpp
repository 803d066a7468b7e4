/*
 * Copies a written table's base name, channel numbers and three columns into plain arrays; the
 * table counts rows and columns from 1, the arrays from 0.
 */
#include "window/data_set_curves.h"

#include "driver/table_file_listener.h"
#include "workbook/workbook_contents.h"

namespace ari2xls {

DataSetCurves curvesOf(const WrittenTable& table) {
  DataSetCurves curves;
  curves.title = std::string(baseNameOf(table.names));
  for (int row = 1; row <= kReducedChannelCount; ++row) {
    curves.channels[row - 1] = keptChannelNumber(row);
    for (int column = 1; column <= 3; ++column) {
      curves.values[row - 1][column - 1] = cellToInt16(table.reduced.at(row, column));
    }
  }
  return curves;
}

}  // namespace ari2xls
