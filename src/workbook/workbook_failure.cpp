/*
 * Composes the message for a workbook that cannot be written and throws it with the system error,
 * so control does not come back to the caller.
 */
#include "workbook/workbook_failure.h"

#include <string>

#include "console/quoted_name.h"
#include "driver/table_file_listener.h"

namespace ari2xls {

void raiseWorkbookFailure(std::string_view dosName, uint32_t systemError, std::string_view reason) {
  DataSetOutputFailure failure;
  failure.text = "the workbook " + quotedName(dosName) + " cannot be written";
  if (!reason.empty()) failure.text += ": " + std::string(reason);
  failure.systemError = systemError;
  throw failure;
}

}  // namespace ari2xls
