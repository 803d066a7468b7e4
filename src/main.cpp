// ari2xls: the command line, the host adapters, and the start of the run.

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_conversion.h"
#include "charset/charset_converter.h"
#include "cli/command_line.h"
#include "console/japanese_locale.h"
#include "console/standard_streams.h"
#include "console/terminal_console.h"
#include "console/write_all.h"
#include "driver/program.h"
#include "hostfs/name_charset.h"
#include "hostfs/posix_file_system.h"
#include "recordio/unit_table.h"
#include "workbook/workbook_saver.h"

namespace {

/// How long an open in a batch waits for another program's conflicting lock on the file.
constexpr std::chrono::milliseconds kBatchSharingWait{2000};

/// Prints `text` on stdout for --help or --version: status 0, or 1 with a message on stderr
/// when stdout cannot take it.
int printAndExit(std::string_view text) {
  if (uint32_t error = ari2xls::writeAll(1, text); error != 0) {
    ari2xls::writeAll(
        2, std::string("ari2xls: write error: ") + std::strerror(static_cast<int>(error)) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  // First of all, before anything opens a file: a data file must never take the place of a
  // closed standard stream.
  if (!ari2xls::occupyClosedStandardStreams()) {
    ari2xls::writeAll(2, "ari2xls: cannot set up the standard streams\n");
    return 1;
  }
  std::setlocale(LC_ALL, "");

  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ari2xls::CommandLine line = ari2xls::parseCommandLine(arguments);
  switch (line.action) {
    case ari2xls::CommandAction::kHelp:
      return printAndExit(ari2xls::helpText());
    case ari2xls::CommandAction::kVersion:
      return printAndExit(ari2xls::versionText());
    case ari2xls::CommandAction::kBad:
      ari2xls::writeAll(2, "ari2xls: " + line.problem + "\n" + std::string(ari2xls::kTryHelp));
      return 2;
    case ari2xls::CommandAction::kRun:
      break;
  }
  line.drives.addFromEnvironment();

  std::string hostCodeset = ari2xls::localeCodeset();

  ari2xls::TerminalConsoleSetup setup;
  setup.programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  setup.hostCodeset = hostCodeset;
  setup.japaneseTexts = ari2xls::environmentIsJapanese();
  ari2xls::TerminalConsole console(std::move(setup));
  ari2xls::PosixFileSystem files(std::move(line.drives), hostCodeset);
  ari2xls::UnitTable units(files, console);
  ari2xls::WorkbookSaver workbookSaver(files, ari2xls::temporaryDirectoryRoot());
  ari2xls::TableFileListener* listener = line.workbook ? &workbookSaver : nullptr;

  if (line.operands.empty()) {
    // Closing waits for the table being written, then for its workbook.
    console.run([&] { ari2xls::runProgram(console, units, listener); },
                [&] {
                  units.closeAllUnits();
                  workbookSaver.close();
                });
  }
  // Converters run side by side over the same data sets hold each other's files for moments
  // only: a batch waits its turn for a short while, where the dialogue reports the conflict.
  files.setSharingWait(kBatchSharingWait);
  ari2xls::CharsetConverter charset(hostCodeset);
  ari2xls::BatchConversion batch(
      units, charset, {.onlyNew = line.onlyNew, .verbose = line.verbose, .listener = listener});
  // A batch ended by a signal leaves no progress bar behind on the terminal.
  console.run([&] { ari2xls::runBatch(console, batch, line.operands); },
              [&] {
                units.closeAllUnits();
                workbookSaver.close();
                batch.stopProgress();
              });
} catch (const std::bad_alloc&) {
  // Before the program's thread runs there is no console to report through.
  ari2xls::writeAll(2, "ari2xls: out of memory\n");
  return 1;
}
