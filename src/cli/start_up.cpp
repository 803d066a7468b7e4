#include "cli/start_up.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/failure_line.h"
#include "console/japanese_locale.h"
#include "console/quoted_name.h"
#include "console/standard_streams.h"
#include "console/write_all.h"
#include "hostfs/name_charset.h"
#include "watch/folder_watcher.h"
#include "workbook/workbook_saver.h"

namespace ari2xls {
namespace {

/// Prints `text` on stdout for --help or --version: status 0, or 1 with a message on stderr
/// when stdout cannot take it.
int printText(Program program, std::string_view text) {
  if (uint32_t error = writeAll(1, text); error != 0) {
    writeAll(
        2, std::string(programName(program)) + ": write error: " + systemErrorWords(error) + "\n");
    return 1;
  }
  return 0;
}

/// The line for memory run out, written without allocating.
std::string_view outOfMemoryLine(Program program) {
  return program == Program::kWindow ? "ari2xls-window: out of memory\n"
                                     : "ari2xls: out of memory\n";
}

/// What is wrong with `directory` as the output directory, or nothing.
std::string outputDirectoryProblem(const std::string& directory) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(directory, error);
  if (!error && std::filesystem::is_directory(status)) return {};
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  return "cannot write into the output directory " + quotedArgument(directory) + ": " +
         std::strerror(error.value());
}

}  // namespace

int startUp(Program program, int argc, char** argv, const std::function<int(StartUp&)>& run) try {
  // First of all, before anything opens a file: a data file must never take the place of a
  // closed standard stream.
  if (!occupyClosedStandardStreams()) {
    writeAll(2, std::string(programName(program)) + ": cannot set up the standard streams\n");
    return 1;
  }
  std::setlocale(LC_ALL, "");

  StartUp start;
  start.program = program;
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  start.line = parseCommandLine(arguments, program);
  switch (start.line.action) {
    case CommandAction::kHelp:
      return printText(program, helpText(program));
    case CommandAction::kVersion:
      return printText(program, versionText(program));
    case CommandAction::kBad:
      writeAll(2, refusalText(program, start.line.problem));
      return 2;
    case CommandAction::kRun:
      break;
  }
  // The output directory is the user's to make: a missing one is a mistyped name, refused as the
  // command line is, before any data set is converted.
  if (start.line.outputDirectory) {
    if (std::string problem = outputDirectoryProblem(*start.line.outputDirectory);
        !problem.empty()) {
      writeAll(2, refusalText(program, problem));
      return 2;
    }
  }
  // A build without the workbook writer says so before anything runs, rather than fail every
  // data set.
  if (start.line.workbook && !WorkbookSaver::available()) {
    writeAll(2,
             std::string(programName(program)) + ": --workbook is not available in this build\n");
    return 1;
  }
  if (start.line.watch && !folderWatchAvailable()) {
    writeAll(2, std::string(programName(program)) + ": --watch is not available in this build\n");
    return 1;
  }
  start.line.drives.addFromEnvironment();
  start.programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  start.hostCodeset = localeCodeset();
  start.japaneseTexts = environmentIsJapanese();
  return run(start);
} catch (const std::bad_alloc&) {
  // Before the program's thread runs there is no console to report through.
  writeAll(2, outOfMemoryLine(program));
  return 1;
}

}  // namespace ari2xls
