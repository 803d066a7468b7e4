#include "driver/channel_reduction.h"

#include <algorithm>
#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace ari2xls {
namespace {

// The channels kept, as runs between the four left out (25, 32, 39 and 46), from 1.
struct ChannelRun {
  int first;
  int last;
};
constexpr ChannelRun kKeptRuns[] = {{1, 24}, {26, 31}, {33, 38}, {40, 45}, {47, 64}};

constexpr int keptChannels() {
  int count = 0;
  for (const ChannelRun& run : kKeptRuns) count += run.last - run.first + 1;
  return count;
}
static_assert(keptChannels() == kReducedChannelCount);

constexpr std::size_t kColumns = ChannelTable::kCols;

/// The zero point: kMinimumStart, replaced in turn by every first-series value `<=` it. An equal
/// value replaces it too, and a NaN is passed over.
float firstSeriesMinimum(std::span<const float, kChannelCount * kColumns> cells) {
#if defined(__SSE2__)
  // Four rows (twelve cells, three registers) at a time: the first-series cells are lanes 0 and
  // 3 of the first register, 2 of the second and 1 of the third, the others are set to the
  // start. The minimum of each lane keeps the value before it where a NaN comes; it ends as the
  // smallest value. Equal values have the same bits, so that which of them replaced the minimum
  // last tells nothing, except for zeros of both signs: a zero point of 0 is looked for one value
  // at a time.
  static_assert(kChannelCount % 4 == 0);
  const __m128 start = _mm_set1_ps(kMinimumStart);
  const auto lanes = [](bool l0, bool l1, bool l2, bool l3) {
    return _mm_castsi128_ps(_mm_setr_epi32(-int{l0}, -int{l1}, -int{l2}, -int{l3}));
  };
  const __m128 first[3] = {lanes(true, false, false, true), lanes(false, false, true, false),
                           lanes(false, true, false, false)};
  __m128 smallest[3] = {start, start, start};
  for (std::size_t i = 0; i < cells.size(); i += 4 * kColumns) {
    for (std::size_t k = 0; k < 3; ++k) {
      const __m128 four = _mm_loadu_ps(cells.data() + i + 4 * k);
      const __m128 taken = _mm_or_ps(_mm_and_ps(four, first[k]), _mm_andnot_ps(first[k], start));
      smallest[k] = _mm_min_ps(taken, smallest[k]);  // a NaN in `taken` keeps `smallest`
    }
  }
  __m128 all = _mm_min_ps(_mm_min_ps(smallest[0], smallest[1]), smallest[2]);
  all = _mm_min_ps(all, _mm_movehl_ps(all, all));
  all = _mm_min_ss(all, _mm_shuffle_ps(all, all, 1));
  const float lowest = _mm_cvtss_f32(all);
  if (lowest != 0.0f) return lowest;
#endif
  float zeroPoint = kMinimumStart;
  for (std::size_t i = 0; i < cells.size(); i += kColumns) {
    if (cells[i] <= zeroPoint) zeroPoint = cells[i];
  }
  return zeroPoint;
}

}  // namespace

void reduceChannels(ChannelTable& channels, ReducedTable& reduced, float& minimum) {
  // The loops run over the table's cells directly: their bounds are the table's own, so no
  // index needs a check.
  const std::span<float, kChannelCount* kColumns> cells = channels.cells();
  const float lowest = firstSeriesMinimum(cells);
  minimum = lowest;
  // Single-precision subtraction rounds exactly as the double-precision one stored to single.
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four rows at a time: their twelve cells taken apart into the four first-series and the four
  // second-series values, the subtractions made on all four at once, the cells put back in
  // their places.
  const __m128 shift = _mm_set1_ps(lowest);
  for (; i + 4 * kColumns <= cells.size(); i += 4 * kColumns) {
    float* const row = cells.data() + i;
    // a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3
    const __m128 v0 = _mm_loadu_ps(row);
    const __m128 v1 = _mm_loadu_ps(row + 4);
    const __m128 v2 = _mm_loadu_ps(row + 8);
    const __m128 a2b1a3c2 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(0, 1, 0, 2));
    const __m128 a = _mm_shuffle_ps(v0, a2b1a3c2, _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 b0b1 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1));
    const __m128 b2b3 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3));
    const __m128 b = _mm_shuffle_ps(b0b1, b2b3, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c = _mm_sub_ps(b, a);
    const __m128 low = _mm_unpacklo_ps(_mm_sub_ps(a, shift), _mm_sub_ps(b, shift));
    const __m128 high = _mm_unpackhi_ps(_mm_sub_ps(a, shift), _mm_sub_ps(b, shift));
    // low: a0 b0 a1 b1, high: a2 b2 a3 b3, each shifted.
    const __m128 c0a1 = _mm_shuffle_ps(c, low, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 b1c1 = _mm_shuffle_ps(low, c, _MM_SHUFFLE(1, 1, 3, 3));
    const __m128 c2a3 = _mm_shuffle_ps(c, high, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 b3c3 = _mm_shuffle_ps(high, c, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(row, _mm_shuffle_ps(low, c0a1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(row + 4, _mm_shuffle_ps(b1c1, high, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(row + 8, _mm_shuffle_ps(c2a3, b3c3, _MM_SHUFFLE(2, 0, 2, 0)));
  }
#endif
  for (; i < cells.size(); i += kColumns) {
    const float first = cells[i];
    const float second = cells[i + 1];
    cells[i + 2] = second - first;
    cells[i] = first - lowest;
    cells[i + 1] = second - lowest;
  }
  // Every column without the four channels, row by row: each run of kept channels is one block
  // of whole rows.
  float* out = reduced.cells().data();
  for (const ChannelRun& run : kKeptRuns) {
    out = std::copy(cells.begin() + static_cast<std::ptrdiff_t>((run.first - 1) * kColumns),
                    cells.begin() + static_cast<std::ptrdiff_t>(run.last * kColumns), out);
  }
}

}  // namespace ari2xls
