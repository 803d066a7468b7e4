/*
 * Checks the conversion of float cells to int16_t, one by one and by whole tables. The first test
 * pins cellToInt16 to fixed values; the second takes cellToInt16 as the reference for
 * cellsToInt16, so it shows only that the two agree and relies on the first for the values
 * themselves.
 */
#include "datafiles/channel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace ari2xls {
namespace {

// Truncation comes before the range check: -32768.9 still gives -32768 by truncation, and
// saturation starts only at -32769 and at 32768. NaN of either sign gives 0.
TEST(CellToInt16Test, TruncatesTowardZeroAndSaturatesOutsideTheRange) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float cell;
    int16_t value;
  };
  const Case cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {12.7f, 12},
      {-12.7f, -12},
      {-0.7f, 0},
      {0.9999f, 0},
      {32767.0f, 32767},
      {32767.9f, 32767},
      {std::nextafter(32768.0f, 0.0f), 32767},
      {-32768.0f, -32768},
      {-32768.9f, -32768},
      {std::nextafter(-32769.0f, 0.0f), -32768},
      // Outside -32769 < x < 32768 the value saturates instead of wrapping.
      {32768.0f, 32767},
      {65535.0f, 32767},
      {1.0e30f, 32767},
      {std::numeric_limits<float>::max(), 32767},
      {-32769.0f, -32768},
      {-65536.0f, -32768},
      {-1.0e30f, -32768},
      {std::numeric_limits<float>::lowest(), -32768},
      {inf, 32767},
      {-inf, -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellToInt16(c.cell), c.value) << c.cell;
  }
}

TEST(CellToInt16Test, AWholeTableGivesWhatEachCellGivesAlone) {
  // The bounds and their neighbours, then random bit patterns: every kind of float, NaNs,
  // infinities and subnormals among them, in every position of the table.
  std::vector<float> cells;
  for (float bound : {0.0f, 1.0f, 32767.0f, 32768.0f, 32769.0f, 65536.0f}) {
    for (float sign : {1.0f, -1.0f}) {
      const float at = sign * bound;
      // Each bound comes with the next float below and above it and with both half steps, so a
      // comparison off by one float shows up.
      cells.insert(cells.end(), {at, std::nextafter(at, -1.0e38f), std::nextafter(at, 1.0e38f),
                                 at + 0.5f, at - 0.5f});
    }
  }
  cells.insert(cells.end(),
               {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                std::numeric_limits<float>::signaling_NaN()});
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<float> inRange(-40000.0f, 40000.0f);
  while (cells.size() < 100000) {
    // Only about one bit pattern in sixteen has a size from 1 up to 65536, so every second cell is
    // drawn from around the int16_t range.
    cells.push_back(cells.size() % 2 == 0 ? std::bit_cast<float>(bits(random)) : inRange(random));
  }
  constexpr std::size_t kCells = ReducedTable::kRows * ReducedTable::kCols;
  // Steps of a third of a table make neighbouring tables overlap, so the same cell is converted at
  // several positions.
  for (std::size_t start = 0; start + kCells <= cells.size(); start += kCells / 3) {
    ReducedTable table;
    std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(start), kCells, table.cells().begin());
    ReducedTableValues values;
    cellsToInt16(std::as_const(table).cells(), values.cells());
    for (std::size_t i = 0; i < kCells; ++i) {
      const float cell = table.cells()[i];
      ASSERT_EQ(values.cells()[i], cellToInt16(cell))
          << cell << " (bits " << std::bit_cast<uint32_t>(cell) << ") at " << i;
    }
  }
}

}  // namespace
}  // namespace ari2xls
