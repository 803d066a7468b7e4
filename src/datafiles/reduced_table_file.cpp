#include "datafiles/reduced_table_file.h"

#include <cstdint>

#include "recordio/field_format.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

constexpr int kBlockCount = 3;
constexpr int kRowsPerBlock = 10;
constexpr int kCellsPerRow = 6;

}  // namespace

void writeReducedTableFile(UnitTable& units, std::string_view name, const ReducedTable& table) {
  // The first record written cuts the file after it, so an older, longer file leaves nothing
  // behind: the file always holds exactly these 33 records.
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  for (int16_t block = 1; block <= kBlockCount; ++block) {
    const int16_t blockNumber[] = {block};
    writeFieldRecord(units, kTableUnit, BlockNumberLayout, blockNumber);
    // Block k holds column k of the table, six channels a row.
    const StridedItems<const float> column = table.column(block);
    static_assert(ReducedTable::kRows == kRowsPerBlock * kCellsPerRow);
    for (int row = 1; row <= kRowsPerBlock; ++row) {
      int16_t cells[kCellsPerRow];
      for (int m = 1; m <= kCellsPerRow; ++m) {
        cells[m - 1] =
            cellToInt16(column[static_cast<std::size_t>((row - 1) * kCellsPerRow + m - 1)]);
      }
      // The rows of a block reach the file in one write, with the block's last row. Every row is
      // written by this one statement, so a row that cannot be written ends the run here just as
      // when each row was written on its own, and the file keeps the bytes before it.
      writeFieldRecord(units, kTableUnit, TableRowLayout, cells,
                       row < kRowsPerBlock ? RecordFlush::kWithNext : RecordFlush::kNow);
    }
  }
  units.closeUnit(kTableUnit);
}

}  // namespace ari2xls
