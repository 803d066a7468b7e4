// ari2xls: the host adapters and the run, on the start both executables share.

#include <chrono>
#include <utility>

#include "batch/batch_conversion.h"
#include "batch/stream_batch_report.h"
#include "charset/charset_converter.h"
#include "cli/console_close.h"
#include "cli/start_up.h"
#include "console/posix_output_stream.h"
#include "console/posix_terminal_console.h"
#include "console/posix_terminal_facts.h"
#include "driver/program.h"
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
  ari2xls::PosixFileSystem files(std::move(line.drives), start.hostCodeset);
  ari2xls::UnitTable units(files, console);
  ari2xls::WorkbookSaver workbookSaver(files, ari2xls::temporaryDirectoryRoot());
  ari2xls::TableFileListener* listener = line.workbook ? &workbookSaver : nullptr;

  if (line.operands.empty()) {
    console.run([&] { ari2xls::runProgram(console, units, listener); },
                ari2xls::ConsoleClose(units, workbookSaver));
  }
  // Converters run side by side over the same data sets hold each other's files for moments
  // only: a batch waits its turn for a short while, where the dialogue reports the conflict.
  files.setSharingWait(kBatchSharingWait);
  ari2xls::CharsetConverter charset(start.hostCodeset);
  ari2xls::PosixOutputStream standardOutput(1);
  ari2xls::PosixOutputStream standardError(2);
  ari2xls::PosixTerminalFacts errorTerminal(2);
  ari2xls::StreamBatchReport report(standardOutput, standardError, errorTerminal);
  ari2xls::BatchConversion batch(
      units, charset, report,
      {.onlyNew = line.onlyNew, .verbose = line.verbose, .listener = listener});
  console.run([&] { ari2xls::runBatch(console, batch, line.operands); },
              ari2xls::ConsoleClose(units, workbookSaver, &report));
}

}  // namespace

int main(int argc, char** argv) {
  return ari2xls::startUp(ari2xls::Program::kTerminal, argc, argv, runOnTerminal);
}
