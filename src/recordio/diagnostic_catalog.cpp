/*
 * Holds the fixed table of diagnostics and builds the line shown for a raised error. The lookup by
 * number serves both raiseFatalError, which copies the row's severity into the error, and the line
 * builder, which fills the row's message template from the error's unit and file name. The table
 * is constant, so a row found once stays valid for the whole run.
 */
#include "recordio/diagnostic_catalog.h"

#include <array>
#include <cerrno>

namespace ari2xls {
namespace {

// The plain words stand where a line names the file by its host path, as a batch's lines do; the
// refusals that are the system's own (no such file, no access) are worded as the system words
// them.
constexpr std::array<DiagnosticEntry, 15> kCatalog = {{
    {9, Severity::kSevere, "permission to access file denied, unit %d, file %s\r\n",
     "Permission denied", EACCES},
    {22, Severity::kSevere, "input record too long, unit %d, file %s\r\n",
     "a line is longer than the converter reads", 0},
    {24, Severity::kSevere, "end-of-file during read, unit %d, file %s\r\n",
     "the file ends before all of its values", 0},
    {29, Severity::kSevere, "file not found, unit %d, file %s\r\n", "No such file or directory",
     ENOENT},
    {30, Severity::kSevere, "open failure, unit %d, file %s\r\n", "the file cannot be opened", 0},
    {38, Severity::kSevere, "error during write, unit %d, file %s\r\n",
     "the file cannot be written", 0},
    {39, Severity::kSevere, "error during read, unit %d, file %s\r\n", "the file cannot be read",
     0},
    {41, Severity::kSevere, "insufficient virtual memory\r\n", "out of memory", 0},
    {42, Severity::kSevere, "no such device, unit %d, file %s\r\n",
     "no directory is given for the drive", 0},
    {43, Severity::kSevere, "file name specification error, unit %d, file %s\r\n",
     "not a valid file name", 0},
    {47, Severity::kSevere, "write to READONLY file, unit %d, file %s\r\n", "the file is read-only",
     0},
    {59, Severity::kSevere, "list-directed I/O syntax error, unit %d, file %s\r\n",
     "a value is not a number", 0},
    {64, Severity::kSevere, "input conversion error, unit %d, file %s\r\n",
     "a value is out of range or not of the kind expected", 0},
    {161, Severity::kSevere, "Program Exception - array bounds exceeded\r\n",
     "an index is outside its table", 0},
    {201, Severity::kSevere, "Intel Pentium fdiv flaw detected, please update the processor\r\n",
     "the processor divides wrongly: please update the processor", 0},
}};

// Fills %d with the unit and %s with the file name, in order of appearance.
std::string fillTemplate(std::string_view text, const FatalIoError& error) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' that stands last or comes before another letter is copied as it is; the size test
    // keeps the look-ahead inside the text.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (text[i + 1] == 'd') {
        // An error without a unit prints as unit 0.
        out += std::to_string(error.unit.value_or(0));
      } else {
        // The name goes straight to the output and is not scanned again, so a "%d" inside a file
        // name stays as it is.
        out += error.fileName;
      }
      // Passes the '%'; the loop's own step then passes the letter.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

const DiagnosticEntry* DiagnosticCatalog::find(int16_t number) {
  for (const DiagnosticEntry& entry : kCatalog) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

// kSevere leaves the switch for the final return, which also gives a value outside the enumerators
// a word.
std::string_view DiagnosticCatalog::severityWord(Severity severity) {
  switch (severity) {
    case Severity::kNone:
      return "kovan";
    case Severity::kInfo:
      return "kovan: info";
    case Severity::kWarning:
      return "kovan: warning";
    case Severity::kError:
      return "kovan: error";
    case Severity::kSevere:
      break;
  }
  return "kovan: severe";
}

// The severity word comes from the error, not from the row. A number without a row still gives a
// line, with a fixed message. Number 161 has no placeholders, so its template passes through
// unchanged after "kovan: severe (161): ".
std::string DiagnosticCatalog::diagnosticLine(const FatalIoError& error) {
  const DiagnosticEntry* entry = find(error.number);
  std::string message = entry != nullptr ? fillTemplate(entry->messageTemplate, error)
                                         : std::string("Message not found\n");
  std::string line(severityWord(error.severity));
  line += " (";
  line += std::to_string(error.number);
  line += "): ";
  line += message;  // every template ends with its own CR LF
  return line;
}

}  // namespace ari2xls
