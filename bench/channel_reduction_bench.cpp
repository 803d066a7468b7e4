// The reduction of one data set: minimum, shift, difference and the 60 kept channels.

#include <benchmark/benchmark.h>

#include "bench_data_sets.h"
#include "driver/channel_reduction.h"

namespace ari2xls::bench {
namespace {

void BM_ReduceChannels(benchmark::State& state) {
  const ChannelTable read = typicalChannelTable();
  ReducedTable reduced;
  float minimum = 0.0f;
  for (auto _ : state) {
    // The reduction works in place, so each round starts from the table as read (768 bytes).
    ChannelTable channels = read;
    reduceChannels(channels, reduced, minimum);
    benchmark::DoNotOptimize(reduced);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ReduceChannels);

}  // namespace
}  // namespace ari2xls::bench
