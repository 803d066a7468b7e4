#include "batch/failure_line.h"

#include <cstring>

#include "console/system_error_description.h"
#include "recordio/diagnostic_catalog.h"

namespace ari2xls {

std::string systemErrorWords(uint32_t systemError) {
  // The system's error is the platform's own code (errno, or a Windows error code), worded as
  // the platform words it; the C library's text stands in for a code the system has no text for.
  std::string description = systemErrorDescription(systemError);
  return description.empty() ? std::strerror(static_cast<int>(systemError)) : description;
}

std::string failureReason(int16_t number, uint32_t systemError) {
  if (systemError != 0) return systemErrorWords(systemError);
  const DiagnosticEntry* entry = DiagnosticCatalog::find(number);
  if (entry == nullptr) return "an unknown failure";
  if (entry->systemErrorOfItsKind != 0) return std::strerror(entry->systemErrorOfItsKind);
  return std::string(entry->plainWords);
}

std::string failureLine(std::string_view shownOperand, std::string_view shownFile, int16_t number,
                        uint32_t systemError) {
  std::string line;
  for (std::string_view part : {shownOperand, shownFile}) {
    if (part.empty()) continue;
    line.append(part);
    line += ": ";
  }
  line += failureReason(number, systemError);
  line += " (error ";
  line += std::to_string(number);
  line += ')';
  return line;
}

}  // namespace ari2xls
