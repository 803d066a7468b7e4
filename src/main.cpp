// ari2xls: the host adapters and the run, on the start both executables share.
//
// The adapters are the platform's, by the names "host_adapters.h" gives them (ari2xls::host):
// the build makes that header posix_host_adapters.h or win32_host_adapters.h, so that this file
// is the same on every platform.

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_conversion.h"
#include "batch/stream_batch_report.h"
#include "cli/console_close.h"
#include "cli/operand_expansion.h"
#include "cli/processor_count.h"
#include "cli/program_arguments.h"
#include "cli/start_up.h"
#include "driver/conversion_context.h"
#include "driver/program.h"
#include "host_adapters.h"
#include "hostfs/data_set_place.h"
#include "recordio/unit_table.h"
#include "watch/data_set_watch.h"
#include "watch/folder_watcher.h"
#include "workbook/workbook_saver.h"

namespace {

/// How long an open in a batch waits for another program's conflicting lock on the file.
constexpr std::chrono::milliseconds kBatchSharingWait{2000};

/// What a worker of a batch beyond the first converts with.
struct BatchWorkerParts {
  BatchWorkerParts(ari2xls::host::Drives& drives, ari2xls::HostConsole& console,
                   const std::string& hostCodeset)
      : files(drives), context(files, files, console, hostCodeset), workbookSaver(files) {}
  ari2xls::host::FileSystem files;
  ari2xls::ConversionContext context;
  ari2xls::WorkbookSaver workbookSaver;
};

/// The host folder of d:\data\map\ as the drives map it, which a watch without DIR operands
/// watches.
std::string dataMapFolder(const ari2xls::DriveMap& drives) {
  if (drives.dataDirectory()) return *drives.dataDirectory();
  std::string drive = drives.directoryOf('d').value_or(".");
  // A backslash at the end is left alone: in code page 932 that byte may end a two-byte character.
  // A separator too many is harmless.
  const char separator = ari2xls::kFolderSeparator;
  return drive + (drive.ends_with('/') ? "" : std::string(1, separator)) + "data" + separator +
         "map";
}

/// The dialogue, the batch over the command line's operands, or the watch of its folders, on the
/// terminal.
int runOnTerminal(ari2xls::StartUp& start) {
  ari2xls::CommandLine& line = start.line;
  if (line.watch && line.operands.empty()) line.operands.push_back(dataMapFolder(line.drives));
  // Where the shell leaves a FILE.ari operand's wildcards to the program, they are expanded here,
  // before the batch counts its operands. A watch's operands are folders, taken as they are.
  if (!line.watch) line.operands = ari2xls::expandedOperands(std::move(line.operands));
  ari2xls::host::ConsoleSetup setup;
  setup.programPath = start.programPath;
  setup.hostCodeset = start.hostCodeset;
  setup.japaneseTexts = start.japaneseTexts;
  setup.quietEnd = line.quiet;
  ari2xls::host::Console console(std::move(setup));
  // The dialogue's data sets lie where --data-dir says, or in d:\data\map\ of drive D.
  ari2xls::DataSetPlace dialoguePlace;
  dialoguePlace.dataDirectory = line.drives.dataDirectory();
  ari2xls::host::Drives drives(std::move(line.drives), start.hostCodeset);
  // Converters run side by side over the same data sets hold each other's files for moments
  // only: a batch waits its turn for a short while, where the dialogue reports the conflict.
  if (!line.operands.empty() || line.watch) drives.setSharingWait(kBatchSharingWait);
  ari2xls::host::FileSystem files(drives);
  ari2xls::ConversionContext context(files, files, console, start.hostCodeset);
  ari2xls::WorkbookSaver workbookSaver(files);
  ari2xls::TableFileListener* listener = line.workbook ? &workbookSaver : nullptr;

  if (line.operands.empty()) {
    console.run(
        [&] { ari2xls::runProgram(console, context, listener, [&] { return dialoguePlace; }); },
        ari2xls::ConsoleClose(context.units(), workbookSaver));
  }
  ari2xls::host::OutputStream standardOutput(1);
  ari2xls::host::OutputStream standardError(2);
  ari2xls::host::TerminalFacts errorTerminal(2);
  ari2xls::StreamBatchReport report(standardOutput, standardError, errorTerminal);
  // The first worker converts in the context above; each further one has a file system, a
  // context and a workbook saver of its own over the shared drives. No more workers than
  // operands: one left without an operand would only cost its memory.
  unsigned jobs = line.jobs == 0 ? ari2xls::usableProcessorCount() : line.jobs;
  jobs = std::min<unsigned>(jobs, ari2xls::kMaxJobs);
  // A watch's rounds may be of any size.
  if (!line.watch && line.operands.size() < jobs) {
    jobs = static_cast<unsigned>(line.operands.size());
  }
  std::deque<BatchWorkerParts> parts;
  for (unsigned k = 1; k < jobs; ++k) parts.emplace_back(drives, console, start.hostCodeset);
  std::vector<ari2xls::BatchWorker> workers = {{&context, listener}};
  std::vector<ari2xls::UnitTable*> units = {&context.units()};
  std::vector<ari2xls::WorkbookSaver*> savers = {&workbookSaver};
  for (BatchWorkerParts& worker : parts) {
    workers.push_back({&worker.context, line.workbook ? &worker.workbookSaver : nullptr});
    units.push_back(&worker.context.units());
    savers.push_back(&worker.workbookSaver);
  }
  ari2xls::BatchOptions options{.onlyNew = line.onlyNew,
                                .verbose = line.verbose,
                                .quiet = line.quiet,
                                .outputDirectory = line.outputDirectory};
  if (line.watch) options.timeStamp = ari2xls::localTimeStamp;
  ari2xls::BatchConversion batch(workers, report, options);
  std::unique_ptr<ari2xls::FolderWatcher> watcher;
  if (line.watch) watcher = ari2xls::makeFolderWatcher(ari2xls::DataSetWatch::isInputName);
  if (watcher) {
    ari2xls::DataSetWatch watch(line.operands, *watcher, batch, report,
                                {.settle = std::chrono::nanoseconds(line.settleNanoseconds),
                                 .once = line.once,
                                 .quiet = line.quiet},
                                [&console](int status) { console.markRunEnded(status); });
    console.run([&] { ari2xls::runWatch(console, watch, batch); },
                ari2xls::ConsoleClose(batch, std::move(units), std::move(savers), report));
  }
  console.run([&] { ari2xls::runBatch(console, batch, line.operands); },
              ari2xls::ConsoleClose(batch, std::move(units), std::move(savers), report));
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments in the program's code page, which on Windows is not the C runtime's.
  std::vector<std::string> arguments = ari2xls::programArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return ari2xls::startUp(ari2xls::Program::kTerminal, static_cast<int>(arguments.size()),
                          pointers.data(), runOnTerminal);
}
