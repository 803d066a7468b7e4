#include "driver/channel_reduction.h"

#include <cstdint>

namespace ari2xls {

void reduceChannels(ChannelTable& channels, ReducedTable& reduced, float& minimum) {
  // `<=` lets an equal value replace the minimum and is false for a NaN, which is passed over.
  minimum = kMinimumStart;
  for (int16_t i = 1; i <= kChannelCount; ++i) {
    if (channels.at(i, 1) <= minimum) minimum = channels.at(i, 1);
  }
  // Single-precision subtraction rounds exactly as the double-precision one stored to single.
  for (int16_t i = 1; i <= kChannelCount; ++i) {
    channels.at(i, 3) = channels.at(i, 2) - channels.at(i, 1);
    channels.at(i, 1) = channels.at(i, 1) - minimum;
    channels.at(i, 2) = channels.at(i, 2) - minimum;
  }
  for (int16_t k = 1; k <= 3; ++k) {
    int16_t n = 0;
    for (int16_t i = 1; i <= kChannelCount; ++i) {
      if (i == 46 || i == 39 || i == 25 || i == 32) continue;
      ++n;
      reduced.at(n, k) = channels.at(i, k);
    }
  }
}

}  // namespace ari2xls
