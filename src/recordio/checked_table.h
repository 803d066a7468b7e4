#ifndef ARI2XLS_RECORDIO_CHECKED_TABLE_H_
#define ARI2XLS_RECORDIO_CHECKED_TABLE_H_

#include <array>
#include <cstddef>
#include <span>

#include "recordio/strided_items.h"

namespace ari2xls {

/// Ends the run with diagnostic 161.
[[noreturn]] void indexOutOfBounds();
/// Ends the run with diagnostic 161 unless lowest <= index <= highest.
inline void checkIndex(int index, int lowest, int highest) {
  if (index < lowest || index > highest) [[unlikely]]
    indexOutOfBounds();
}

/// A table of Rows x Cols values indexed from 1, every index checked against its bounds before
/// use. All cells are zero at start.
template <typename T, int Rows, int Cols = 1>
class CheckedTable {
 public:
  static constexpr int kRows = Rows;
  static constexpr int kCols = Cols;

  T& at(int row, int col = 1) {
    checkIndex(row, 1, Rows);
    checkIndex(col, 1, Cols);
    return cells_[static_cast<std::size_t>((row - 1) * Cols + (col - 1))];
  }
  const T& at(int row, int col = 1) const {
    checkIndex(row, 1, Rows);
    checkIndex(col, 1, Cols);
    return cells_[static_cast<std::size_t>((row - 1) * Cols + (col - 1))];
  }
  /// The cells of row `row`, columns 1 to Cols in order.
  std::span<T, Cols> row(int row) {
    checkIndex(row, 1, Rows);
    return std::span<T, Cols>(&cells_[static_cast<std::size_t>((row - 1) * Cols)], Cols);
  }
  std::span<const T, Cols> row(int row) const {
    checkIndex(row, 1, Rows);
    return std::span<const T, Cols>(&cells_[static_cast<std::size_t>((row - 1) * Cols)], Cols);
  }
  /// The cells of column `col`, rows 1 to Rows in order.
  StridedItems<T> column(int col) {
    checkIndex(col, 1, Cols);
    return {&cells_[static_cast<std::size_t>(col - 1)], static_cast<std::size_t>(Rows), Cols};
  }
  StridedItems<const T> column(int col) const {
    checkIndex(col, 1, Cols);
    return {&cells_[static_cast<std::size_t>(col - 1)], static_cast<std::size_t>(Rows), Cols};
  }
  /// Every cell, row by row: for loops over the whole table, whose bounds are the table's own
  /// and need no check per cell.
  std::span<T, static_cast<std::size_t>(Rows* Cols)> cells() { return cells_; }
  std::span<const T, static_cast<std::size_t>(Rows* Cols)> cells() const { return cells_; }

 private:
  std::array<T, static_cast<std::size_t>(Rows* Cols)> cells_{};
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_CHECKED_TABLE_H_
