#include "datafiles/reduced_table_file.h"

#include <cstdint>
#include <utility>

#include "recordio/field_format.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

constexpr int kBlockCount = 3;
constexpr int kRowsPerBlock = 10;
constexpr int kCellsPerRow = 6;

}  // namespace

void writeReducedTableFile(UnitTable& units, std::string_view name, const ReducedTable& table) {
  // The integers of all cells at once, before anything is written.
  ReducedTableValues values;
  cellsToInt16(table.cells(), values.cells());
  static_assert(ReducedTable::kRows == kRowsPerBlock * kCellsPerRow);

  // The first record written cuts the file after it, so an older, longer file leaves nothing
  // behind: the file always holds exactly these 33 records.
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  for (int16_t block = 1; block <= kBlockCount; ++block) {
    const int16_t blockNumber[] = {block};
    writeFieldRecord(units, kTableUnit, BlockNumberLayout, blockNumber);
    // Block k holds column k of the table, six channels a row. The rows of a block reach the
    // file in one write, with the block's last row. Every row is written by this one call, so a
    // row that cannot be written ends the run here wherever it lies, just as when each row was
    // written on its own, and the file keeps the bytes before it.
    writeFieldRecords(units, kTableUnit, TableRowLayout, std::as_const(values).column(block),
                      kCellsPerRow);
  }
  units.closeUnit(kTableUnit);
}

}  // namespace ari2xls
