#include "recordio/fatal_io_error.h"

#include <utility>

#include "recordio/diagnostic_catalog.h"

namespace ari2xls {

void raiseFatalError(int16_t number, std::optional<int32_t> unit, std::string fileName,
                     uint32_t systemError) {
  FatalIoError error;
  error.number = number;
  const DiagnosticEntry* entry = DiagnosticCatalog::find(number);
  error.severity = entry != nullptr ? entry->severity : Severity::kSevere;
  error.unit = unit;
  error.fileName = std::move(fileName);
  error.systemError = systemError;
  // Leave out this function itself: the walk starts where the failure was met.
  error.frames = CallFrames::capture(1);
  throw error;
}

}  // namespace ari2xls
