#ifndef ARI2XLS_WINDOW_DATA_SET_CURVES_H_
#define ARI2XLS_WINDOW_DATA_SET_CURVES_H_

#include <array>
#include <cstdint>
#include <string>

#include "datafiles/channel_tables.h"

namespace ari2xls {

struct WrittenTable;

/// The three curves of a converted data set, as its table holds them: the kept channels by their
/// true numbers (1 to 64 without the dropped ones) with the first series, the second series and
/// their difference.
struct DataSetCurves {
  /// The data set's base name, in the program's code page 932 bytes.
  std::string title;
  /// The channel number of each kept channel, ascending.
  std::array<int, kReducedChannelCount> channels{};
  /// First series, second series, difference, channel by channel.
  std::array<std::array<int16_t, 3>, kReducedChannelCount> values{};
};

/// The curves of the data set whose table file has just been written.
DataSetCurves curvesOf(const WrittenTable& table);

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DATA_SET_CURVES_H_
