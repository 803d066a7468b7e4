#include "driver/channel_reduction.h"

#include <cstdint>
#include <span>
#include <utility>

namespace ari2xls {

void reduceChannels(ChannelTable& channels, ReducedTable& reduced, float& minimum) {
  // `<=` lets an equal value replace the minimum and is false for a NaN, which is passed over.
  minimum = kMinimumStart;
  for (int16_t i = 1; i <= kChannelCount; ++i) {
    const float first = channels.row(i)[0];
    if (first <= minimum) minimum = first;
  }
  // Single-precision subtraction rounds exactly as the double-precision one stored to single.
  for (int16_t i = 1; i <= kChannelCount; ++i) {
    std::span<float, 3> channel = channels.row(i);
    channel[2] = channel[1] - channel[0];
    channel[0] = channel[0] - minimum;
    channel[1] = channel[1] - minimum;
  }
  // Every column without the four channels, row by row.
  int16_t n = 0;
  for (int16_t i = 1; i <= kChannelCount; ++i) {
    if (i == 46 || i == 39 || i == 25 || i == 32) continue;
    ++n;
    // Three cells, assigned one by one rather than copied by a call.
    std::span<const float, 3> channel = std::as_const(channels).row(i);
    std::span<float, 3> cells = reduced.row(n);
    cells[0] = channel[0];
    cells[1] = channel[1];
    cells[2] = channel[2];
  }
}

}  // namespace ari2xls
