// Writing the table file: one open, 33 fixed-field records, the cut, one close, over a file
// system in memory.

#include <benchmark/benchmark.h>

#include "bench_data_sets.h"
#include "datafiles/reduced_table_file.h"
#include "driver/channel_reduction.h"
#include "in_memory_file_system.h"
#include "null_console.h"
#include "recordio/unit_table.h"

namespace ari2xls::bench {
namespace {

void BM_WriteReducedTableFile(benchmark::State& state) {
  InMemoryFileSystem files;
  NullConsole console;
  UnitTable units(files, console);
  ChannelTable channels = typicalChannelTable();
  ReducedTable reduced;
  float minimum = 0.0f;
  reduceChannels(channels, reduced, minimum);

  for (auto _ : state) {
    writeReducedTableFile(units, kTableFileName, reduced);
  }
  if (files.bytesOf(kTableFileName.substr(0, kTableFileName.find(' '))).size() != 2055) {
    state.SkipWithError("the table file is not 2055 bytes long");
  }
  state.SetBytesProcessed(state.iterations() * 2055);
  state.SetItemsProcessed(state.iterations() * 33);
}
BENCHMARK(BM_WriteReducedTableFile);

}  // namespace
}  // namespace ari2xls::bench
