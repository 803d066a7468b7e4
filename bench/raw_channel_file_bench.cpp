// Reading the raw channel file: one open, one free-form statement of 132 values, one close,
// over a file system in memory.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_data_sets.h"
#include "datafiles/raw_channel_file.h"
#include "in_memory_file_system.h"
#include "null_console.h"
#include "recordio/unit_table.h"

namespace ari2xls::bench {
namespace {

/// Reads `text` as the raw channel file over and over; `lastValue` is what channel 64 of the
/// second series must hold afterwards.
void readRawChannelFileRepeatedly(benchmark::State& state, const std::string& text,
                                  float lastValue) {
  InMemoryFileSystem files;
  files.addFile(kRawChannelFileName.substr(0, kRawChannelFileName.find(' ')), text);
  NullConsole console;
  UnitTable units(files, console);
  HeaderWords header;
  ChannelTable channels;
  for (auto _ : state) {
    // Each reading converts the values: none before it is kept.
    RawChannelReading none;
    readRawChannelFile(units, kRawChannelFileName, header, channels, none);
    benchmark::DoNotOptimize(channels);
  }
  if (channels.at(64, 2) != lastValue) state.SkipWithError("the file was not read as written");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * 132);
}

void BM_ReadRawChannelFileTypical(benchmark::State& state) {
  const std::string text = typicalRawChannelFile();
  // The last value of the typical file as it is written.
  std::string lastToken = text.substr(text.rfind(' ', text.size() - 2) + 1);
  readRawChannelFileRepeatedly(state, text, std::stof(lastToken));
}
BENCHMARK(BM_ReadRawChannelFileTypical);

void BM_ReadRawChannelFileEveryValueForm(benchmark::State& state) {
  readRawChannelFileRepeatedly(state, everyFormRawChannelFile(), kEveryFormLastValue);
}
BENCHMARK(BM_ReadRawChannelFileEveryValueForm);

}  // namespace
}  // namespace ari2xls::bench
