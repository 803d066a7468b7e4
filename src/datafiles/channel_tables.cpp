#include "datafiles/channel_tables.h"

#include <cmath>

namespace ari2xls {

int16_t cellToInt16(float cell) {
  // Outside -32769 < x < 32768 the truncated value would not fit; saturating keeps the sign and
  // the magnitude's direction instead of wrapping to an unrelated value in the table.
  if (std::isnan(cell)) return 0;
  if (cell >= 32768.0f) return INT16_MAX;
  if (cell <= -32769.0f) return INT16_MIN;
  return static_cast<int16_t>(std::trunc(cell));
}

}  // namespace ari2xls
