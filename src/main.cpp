// ari2xls: the host adapters and the run, on the start both executables share.

#include <chrono>
#include <utility>

#include "batch/batch_conversion.h"
#include "batch/stream_batch_report.h"
#include "cli/console_close.h"
#include "cli/start_up.h"
#include "console/posix_output_stream.h"
#include "console/posix_terminal_console.h"
#include "console/posix_terminal_facts.h"
#include "driver/conversion_context.h"
#include "driver/program.h"
#include "hostfs/data_set_place.h"
#include "hostfs/posix_drives.h"
#include "hostfs/posix_file_system.h"
#include "recordio/unit_table.h"
#include "workbook/workbook_saver.h"

namespace {

/// How long an open in a batch waits for another program's conflicting lock on the file.
constexpr std::chrono::milliseconds kBatchSharingWait{2000};

/// The dialogue, or the batch over the command line's operands, on the terminal.
int runOnTerminal(ari2xls::StartUp& start) {
  ari2xls::CommandLine& line = start.line;
  ari2xls::TerminalConsoleSetup setup;
  setup.programPath = start.programPath;
  setup.hostCodeset = start.hostCodeset;
  setup.japaneseTexts = start.japaneseTexts;
  ari2xls::TerminalConsole console(std::move(setup));
  // The dialogue's data sets lie where --data-dir says, or in d:\data\map\ of drive D.
  ari2xls::DataSetPlace dialoguePlace;
  dialoguePlace.dataDirectory = line.drives.dataDirectory();
  ari2xls::PosixDrives drives(std::move(line.drives), start.hostCodeset);
  // Converters run side by side over the same data sets hold each other's files for moments
  // only: a batch waits its turn for a short while, where the dialogue reports the conflict.
  if (!line.operands.empty()) drives.setSharingWait(kBatchSharingWait);
  ari2xls::PosixFileSystem files(drives);
  ari2xls::ConversionContext context(files, files, console, start.hostCodeset);
  ari2xls::WorkbookSaver workbookSaver(files, ari2xls::temporaryDirectoryRoot());
  ari2xls::TableFileListener* listener = line.workbook ? &workbookSaver : nullptr;

  if (line.operands.empty()) {
    console.run(
        [&] { ari2xls::runProgram(console, context, listener, [&] { return dialoguePlace; }); },
        ari2xls::ConsoleClose(context.units(), workbookSaver));
  }
  ari2xls::PosixOutputStream standardOutput(1);
  ari2xls::PosixOutputStream standardError(2);
  ari2xls::PosixTerminalFacts errorTerminal(2);
  ari2xls::StreamBatchReport report(standardOutput, standardError, errorTerminal);
  ari2xls::BatchConversion batch(
      context, report, {.onlyNew = line.onlyNew, .verbose = line.verbose, .listener = listener});
  console.run([&] { ari2xls::runBatch(console, batch, line.operands); },
              ari2xls::ConsoleClose(context.units(), workbookSaver, &report));
}

}  // namespace

int main(int argc, char** argv) {
  return ari2xls::startUp(ari2xls::Program::kTerminal, argc, argv, runOnTerminal);
}
