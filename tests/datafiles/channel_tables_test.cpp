#include "datafiles/channel_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ari2xls {
namespace {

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

}  // namespace
}  // namespace ari2xls
