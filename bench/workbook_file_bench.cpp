// Making a workbook in memory: the contents of a data set, its parts filled in and deflated, the
// archive around them; and the deflate of the parts filled in alone.

#include <benchmark/benchmark.h>

#include "bench_data_sets.h"
#include "driver/channel_reduction.h"
#include "driver/data_set_names.h"
#include "driver/table_file_listener.h"
#include "workbook/part_deflater.h"
#include "workbook/workbook_contents.h"
#include "workbook/workbook_file.h"
#include "workbook/workbook_parts.h"

namespace ari2xls::bench {
namespace {

/// The names, header words, zero point and table of the typical data set.
struct TypicalDataSet {
  TypicalDataSet() {
    BaseNameField base;
    base.assign("bench");
    buildDataSetNames(base, names);
    ChannelTable channels = typicalChannelTable();
    reduceChannels(channels, reduced, minimum);
    header.h1 = 120;
    header.h2 = 22;
    header.h3 = 7;
    header.h5 = 1500;
  }
  WrittenTable written() const { return WrittenTable{names, header, minimum, reduced}; }

  DataSetNames names;
  HeaderWords header;
  ReducedTable reduced;
  float minimum = 0.0f;
};

void BM_BuildWorkbookFile(benchmark::State& state) {
  const TypicalDataSet set;
  WorkbookFile file;
  std::size_t size = 0;
  for (auto _ : state) {
    const WorkbookContents contents = buildWorkbookContents(set.written());
    size = file.build(contents, "d:\\data\\map\\benchari.xlsx").size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildWorkbookFile);

/// The parts filled in per workbook, deflated as a workbook deflates them (what the templates
/// hold alike kept from the first round).
void BM_DeflateFilledParts(benchmark::State& state) {
  const TypicalDataSet set;
  const WorkbookContents contents = buildWorkbookContents(set.written());
  std::vector<PartText> texts;
  for (const WorkbookPart& part : kWorkbookParts) {
    if (part.fill != nullptr) part.fill(contents, texts.emplace_back());
  }
  PartDeflater deflater;
  std::vector<std::vector<DeflatedPiece>> pieces(texts.size());
  std::string reason;
  std::size_t in = 0;
  std::size_t out = 0;
  for (auto _ : state) {
    in = out = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      uint32_t crc = 0;
      if (!deflater.deflate(texts[i].view(), texts[i].marks(), pieces[i], crc, reason)) {
        state.SkipWithError(reason.c_str());
      }
      in += texts[i].view().size();
      out += deflater.deflated().size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in));
  state.counters["deflated"] = static_cast<double>(out);
}
BENCHMARK(BM_DeflateFilledParts);

}  // namespace
}  // namespace ari2xls::bench
