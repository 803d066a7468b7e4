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
  for (std::size_t i = 0; i < cells.size(); i += kColumns) {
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
