#ifndef ARI2XLS_DATAFILES_CHANNEL_TABLES_H_
#define ARI2XLS_DATAFILES_CHANNEL_TABLES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "recordio/checked_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ari2xls {

inline constexpr int kChannelCount = 64;
inline constexpr int kReducedChannelCount = 60;

/// Channels 1 to 64 by column: 1 the first series, 2 the second series, 3 their difference.
using ChannelTable = CheckedTable<float, kChannelCount, 3>;
/// The 60 kept channels of the three columns of ChannelTable, in ascending channel order.
using ReducedTable = CheckedTable<float, kReducedChannelCount, 3>;
/// The integers of the cells of a ReducedTable, as the table file holds them.
using ReducedTableValues = CheckedTable<int16_t, kReducedChannelCount, 3>;

/// The header words H1 to H5: H1 to H4 from the raw channel file, H5 from the companion file.
struct HeaderWords {
  int16_t h1 = 0;
  int16_t h2 = 0;
  int16_t h3 = 0;
  int16_t h4 = 0;
  int16_t h5 = 0;
};

/// The signed 16-bit integer the table file holds for a cell: the value truncated toward zero,
/// saturated at the 16-bit limits; NaN gives 0.
inline int16_t cellToInt16(float cell) {
  // Outside -32769 < x < 32768 the truncated value would not fit; saturating keeps the sign and
  // the magnitude's direction instead of wrapping to an unrelated value in the table. Inside,
  // the conversion to an integer truncates toward zero.
  if (std::isnan(cell)) return 0;
  if (cell >= 32768.0f) return INT16_MAX;
  if (cell <= -32769.0f) return INT16_MIN;
  return static_cast<int16_t>(static_cast<int32_t>(cell));
}

/// The integers of the cells of a whole table, as cellToInt16() gives them one by one.
template <std::size_t N>
void cellsToInt16(std::span<const float, N> cells, std::span<int16_t, N> values) {
  // The same bounds as cellToInt16(), clamped without a branch: a value between -32769 and
  // -32768 (32767 and 32768) truncates to the limit it is clamped to. Eight cells at a time
  // where the processor has the vector instructions every x86-64 one has.
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 lowest = _mm_set1_ps(-32768.0f);
  const __m128 highest = _mm_set1_ps(32767.0f);
  const auto bounded = [&](std::size_t at) {
    __m128 four = _mm_loadu_ps(cells.data() + at);
    four = _mm_and_ps(four, _mm_cmpord_ps(four, four));  // a NaN's bits cleared: 0
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(four, lowest), highest));
  };
  for (; i + 8 <= N; i += 8) {
    // In range after the clamp, so packing with saturation changes no value.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values.data() + i),
                     _mm_packs_epi32(bounded(i), bounded(i + 4)));
  }
#endif
  for (; i < N; ++i) {
    float cell = cells[i] == cells[i] ? cells[i] : 0.0f;
    cell = cell < -32768.0f ? -32768.0f : cell;
    cell = cell > 32767.0f ? 32767.0f : cell;
    values[i] = static_cast<int16_t>(static_cast<int32_t>(cell));
  }
}

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_CHANNEL_TABLES_H_
