// Fuzzes the fixed-field reader: the companion file's first record and the typed answer.
//
// The input is the companion file, then the section separator of input_sections.h, then the line
// typed at the continue prompt (up to its first LF). Without a separator no line is typed.
//
// Each of the two reads may end only with error 24 (no record) or 64 (a field that is no 16-bit
// integer). What each read stores, or how it fails, is also checked against a plain model of the
// field rules: a field is at most w bytes of the record, a comma ends it early, a record that ends
// early reads as blanks; blanks are ignored, one sign may lead, the rest must be digits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/channel_tables.h"
#include "datafiles/companion_file.h"
#include "fuzz_console.h"
#include "fuzz_file_system.h"
#include "input_sections.h"
#include "recordio/fatal_io_error.h"
#include "recordio/field_format.h"
#include "recordio/fixed_text.h"
#include "recordio/unit_table.h"

namespace ari2xls::fuzz {
namespace {

constexpr std::string_view kFullName = "d:\\data\\map\\abc.se";

[[noreturn]] void bug(const char* what) {
  std::fprintf(stderr, "field_fuzzer: %s\n", what);
  std::abort();
}

// What one read stores, or the number it fails with; `stored` counts the items filled.
struct FieldOutcome {
  int16_t items[4] = {};
  int stored = 0;
  int16_t number = 0;
};

// The model of reading `fields` integer fields of `width` from `record`.
FieldOutcome modelRead(std::optional<std::string_view> record, int fields, int width) {
  FieldOutcome outcome;
  if (!record || *record == "\x1a") {
    outcome.number = kEndOfFile;
    return outcome;
  }
  std::string_view rest = *record;
  for (int f = 0; f < fields; ++f) {
    std::string text;
    for (int taken = 0; taken < width && !rest.empty(); ++taken) {
      char c = rest.front();
      rest.remove_prefix(1);
      if (c == ',') break;
      text += c;
    }
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      if (text[i] < '0' || text[i] > '9') {
        outcome.number = kConversionError;
        return outcome;
      }
      value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < INT16_MIN || value > INT16_MAX) {
      outcome.number = kConversionError;
      return outcome;
    }
    outcome.items[outcome.stored++] = static_cast<int16_t>(value);
  }
  return outcome;
}

// The first record of a file: up to the first LF, a CR directly before it dropped; none when the
// file is empty.
std::optional<std::string_view> firstRecord(std::string_view file) {
  if (file.empty()) return std::nullopt;
  std::size_t lf = file.find('\n');
  if (lf == std::string_view::npos) return file;
  std::string_view record = file.substr(0, lf);
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  return record;
}

void checkFailure(const FatalIoError& error, int unit, std::string_view fileName) {
  if (error.number != kEndOfFile && error.number != kConversionError) {
    std::fprintf(stderr, "diagnostic number %d\n", error.number);
    bug("a field read ended with a number other than 24 or 64");
  }
  if (error.unit != unit || error.fileName != fileName) {
    bug("the diagnostic does not name the unit and its file");
  }
}

// Items the model fills must hold its values; the others must keep `initial`.
void compare(const FieldOutcome& program, const FieldOutcome& model, const int16_t* initial,
             int items) {
  bool same = program.number == model.number;
  for (int i = 0; same && i < items; ++i) {
    same = program.items[i] == (i < model.stored ? model.items[i] : initial[i]);
  }
  if (!same) {
    std::fprintf(stderr, "program: number %d items %d %d %d %d\n", program.number, program.items[0],
                 program.items[1], program.items[2], program.items[3]);
    std::fprintf(stderr, "model:   number %d items %d %d %d %d (%d stored)\n", model.number,
                 model.items[0], model.items[1], model.items[2], model.items[3], model.stored);
    bug("the field read differs from the field rules");
  }
}

void readCompanion(std::string_view file) {
  FuzzFileSystem files;
  files.files[std::string(kFullName)] = std::string(file);
  FuzzConsole console;
  UnitTable units(files, console);
  FixedText<32> name;
  name.assign(kFullName);

  // Items are stored in the order H1, H5, H2, H3.
  HeaderWords header{111, 222, 333, 444, 555};
  FieldOutcome program;
  try {
    readCompanionFile(units, name.view(), header);
  } catch (const FatalIoError& error) {
    checkFailure(error, 9, kFullName);
    program.number = error.number;
  } catch (...) {
    bug("the companion read ended with an exception other than FatalIoError");
  }
  program.items[0] = header.h1;
  program.items[1] = header.h5;
  program.items[2] = header.h2;
  program.items[3] = header.h3;
  units.closeAllUnits();
  if (files.openCount != 0) bug("a file was left open");
  const int16_t initial[] = {111, 555, 222, 333};
  compare(program, modelRead(firstRecord(file), 4, 5), initial, 4);
}

void readAnswer(std::optional<std::string_view> line) {
  FuzzFileSystem files;
  std::vector<std::string_view> typed;
  if (line) typed.push_back(*line);
  FuzzConsole console(typed);
  UnitTable units(files, console);

  int16_t answer = 12345;
  int16_t* const items[] = {&answer};
  FieldOutcome program;
  try {
    readFieldRecord(units, -3, BlockNumberLayout, items);
  } catch (const FatalIoError& error) {
    checkFailure(error, -3, "CONIN$");
    program.number = error.number;
  } catch (...) {
    bug("the answer read ended with an exception other than FatalIoError");
  }
  program.items[0] = answer;
  const int16_t initial[] = {12345};
  compare(program, modelRead(line, 1, 3), initial, 1);
}

}  // namespace
}  // namespace ari2xls::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ari2xls::fuzz;
  std::vector<std::string_view> sections = splitSections(inputText(data, size), 2);
  readCompanion(sections[0]);
  std::optional<std::string_view> line;
  if (sections.size() > 1) line = sections[1].substr(0, sections[1].find('\n'));
  readAnswer(line);
  return 0;
}
