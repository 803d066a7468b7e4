#ifndef ARI2XLS_DRIVER_CHANNEL_REDUCTION_H_
#define ARI2XLS_DRIVER_CHANNEL_REDUCTION_H_

#include "datafiles/channel_tables.h"

namespace ari2xls {

/// The zero point is the first series' smallest value, but never above this.
inline constexpr float kMinimumStart = 100.0f;

/// Sets `minimum`, puts the difference of the unshifted series into column 3, shifts columns 1
/// and 2 by the minimum and copies every column without channels 25, 32, 39 and 46 into
/// `reduced`. Changes `channels` in place, so it runs once per data set.
void reduceChannels(ChannelTable& channels, ReducedTable& reduced, float& minimum);

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_CHANNEL_REDUCTION_H_
