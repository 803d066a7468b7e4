#ifndef ARI2XLS_RECORDIO_DIAGNOSTIC_CATALOG_H_
#define ARI2XLS_RECORDIO_DIAGNOSTIC_CATALOG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "recordio/fatal_io_error.h"

namespace ari2xls {

/// One row of the catalog: severity class, message template (ending in CR LF), and what the
/// failure is in plain words.
struct DiagnosticEntry {
  int16_t number;
  Severity severity;
  std::string_view messageTemplate;
  /// The failure in plain words, without the unit or the file: "a value is not a number".
  std::string_view plainWords;
  /// The system error (an errno value) whose description says the failure where no system
  /// error comes with it, or 0: file not found is ENOENT.
  int systemErrorOfItsKind;
};

/// The catalog of numbered diagnostics.
class DiagnosticCatalog {
 public:
  /// The row of `number`, or nullptr when the catalog has none.
  static const DiagnosticEntry* find(int16_t number);
  /// The severity word of a class, "kovan: severe" for example.
  static std::string_view severityWord(Severity severity);
  /// The diagnostic line of `error`, ending in CR LF:
  /// "kovan: severe (29): file not found, unit 8, file d:\data\map\abc.ari\r\n".
  static std::string diagnosticLine(const FatalIoError& error);
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_DIAGNOSTIC_CATALOG_H_
