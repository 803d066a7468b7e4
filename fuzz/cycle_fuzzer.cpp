// Fuzzes whole runs of the program, in process.
//
// The input is three sections cut at the separator of input_sections.h: the raw channel file,
// the companion file and the dialogue, one typed line per LF, at most kMaxTypedLines of them, so
// that the cycles of a run stay bounded; when the lines run out the console input ends. The data
// directory d:\data\map\ holds two data sets: abc, with both files (the companion file missing
// when the input holds no separator), and xyz, with the same raw channel file and no companion
// file.
//
// The console ends the run by throwing ConsoleClosed, which the target catches. The end-of-run
// question is answered Yes when the input's length is a multiple of 16, else No (a Yes waits
// 20 ms before it closes the console, so it is kept rare). A run must end that way with status
// 0 and no box, or with status 1 and one diagnostic box of a number the run can meet here; every
// unit must be closed at the end, every table file written must hold its 2055 bytes, and the raw
// channel files must be as they were.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "fuzz_console.h"
#include "fuzz_file_system.h"
#include "input_sections.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"

namespace ari2xls::fuzz {
namespace {

constexpr std::size_t kMaxTypedLines = 8;
// Three blocks of a block number line (5 bytes with CR LF) and ten rows (68 bytes each).
constexpr std::size_t kTableFileSize = 2055;

[[noreturn]] void bug(const char* what) {
  std::fprintf(stderr, "cycle_fuzzer: %s\n", what);
  std::abort();
}

// The numbers a run over these files and this console can end with.
bool expectedNumber(int number) {
  switch (number) {
    case kRecordTooLong:    // a record that does not fit memory
    case kEndOfFile:        // a file or the typed lines run out
    case kFileNotFound:     // a typed name without its raw channel file
    case kNoMemory:         // no memory for a statement
    case kBadFileName:      // a typed name that no file name may hold
    case kSyntaxError:      // a broken value list
    case kConversionError:  // a value that does not fit its item
      return DiagnosticCatalog::find(static_cast<int16_t>(number)) != nullptr;
    default:
      return false;
  }
}

}  // namespace
}  // namespace ari2xls::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ari2xls;
  using namespace ari2xls::fuzz;
  std::vector<std::string_view> sections = splitSections(inputText(data, size), 3);

  FuzzFileSystem files;
  files.files["d:\\data\\map\\abc.ari"] = std::string(sections[0]);
  files.files["d:\\data\\map\\xyz.ari"] = std::string(sections[0]);
  if (sections.size() > 1) files.files["d:\\data\\map\\abc.se"] = std::string(sections[1]);
  std::vector<std::string_view> typed;
  if (sections.size() > 2) typed = typedLines(sections[2], kMaxTypedLines);

  FuzzConsole console(typed, size % 16 == 0);
  UnitTable units(files, console);
  int status = -1;
  try {
    runProgram(console, units);
  } catch (const ConsoleClosed& closed) {
    status = closed.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    bug("the run ended with an exception instead of closing the console");
  } catch (...) {
    bug("the run ended with an exception instead of closing the console");
  }

  if (status != 0 && status != 1) bug("the run ended without a run status of 0 or 1");
  if (console.questionCount != 1) bug("the end-of-run question was not asked exactly once");
  if (!console.question.starts_with("Program Terminated with exit code " + std::to_string(status) +
                                    "\n")) {
    bug("the end-of-run question shows another exit code than the run's status");
  }
  if (status == 0 && console.boxCount != 0) bug("a normal end showed a message box");
  if (status == 1) {
    if (console.boxCount != 1) bug("a fatal error showed other than one box");
    int number = console.diagnosticNumbers.front();
    if (!expectedNumber(number)) {
      std::fprintf(stderr, "diagnostic number %d\n", number);
      bug("the run ended with a diagnostic it cannot meet here");
    }
  }
  if (files.openCount != 0) bug("a file was left open at the end of the run");
  for (const auto& [name, bytes] : files.files) {
    if (name.ends_with("ari.xls") && bytes.size() != kTableFileSize) {
      std::fprintf(stderr, "%s holds %zu bytes\n", name.c_str(), bytes.size());
      bug("a table file does not hold its 2055 bytes");
    }
    if (name.ends_with(".ari") && bytes != sections[0]) bug("a raw channel file was changed");
  }
  return 0;
}
