#ifndef ARI2XLS_BENCH_BENCH_DATA_SETS_H_
#define ARI2XLS_BENCH_BENCH_DATA_SETS_H_

#include <string>
#include <string_view>

#include "datafiles/channel_tables.h"

namespace ari2xls::bench {

/// The raw channel file name the benchmarks read, blank-padded to 33 bytes.
inline constexpr std::string_view kRawChannelFileName = "d:\\data\\map\\bench.ari            ";
/// The table file name the benchmarks write, blank-padded to 33 bytes.
inline constexpr std::string_view kTableFileName = "d:\\data\\map\\benchari.xls         ";

/// A typical raw channel file: the four header words on one line, then 16 lines of eight
/// one-decimal values, 132 values in 17 lines.
std::string typicalRawChannelFile();

/// The channels of typicalRawChannelFile() as readRawChannelFile reads them.
ChannelTable typicalChannelTable();

/// A raw channel file of 132 values that uses every value form: exponents E, D and Q in both
/// cases and without a letter, repeat counts r*c and r*, null values between commas and at the
/// start of a line, leading and trailing periods, signs, the single-precision extremes.
std::string everyFormRawChannelFile();
/// The last value of everyFormRawChannelFile(), channel 64 of the second series: a reading that
/// took a value too few or too many would leave something else there.
inline constexpr float kEveryFormLastValue = -987.5f;

}  // namespace ari2xls::bench

#endif  // ARI2XLS_BENCH_BENCH_DATA_SETS_H_
