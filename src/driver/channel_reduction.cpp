#include "driver/channel_reduction.h"

#include <algorithm>
#include <cstddef>
#include <span>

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

}  // namespace

void reduceChannels(ChannelTable& channels, ReducedTable& reduced, float& minimum) {
  // The loops run over the table's cells directly: their bounds are the table's own, so no
  // index needs a check.
  const std::span<float, kChannelCount* kColumns> cells = channels.cells();
  // `<=` lets an equal value replace the minimum and is false for a NaN, which is passed over.
  float lowest = kMinimumStart;
  for (std::size_t i = 0; i < cells.size(); i += kColumns) {
    if (cells[i] <= lowest) lowest = cells[i];
  }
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
