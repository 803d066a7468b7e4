#ifndef ARI2XLS_WORKBOOK_WORKBOOK_FAILURE_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_FAILURE_H_

#include <cstdint>
#include <string_view>

namespace ari2xls {

/// Raises the DataSetOutputFailure "the workbook DOSNAME cannot be written", with ": `reason`"
/// after it unless `reason` is empty, and the system error `systemError` (0 for none).
[[noreturn]] void raiseWorkbookFailure(std::string_view dosName, uint32_t systemError,
                                       std::string_view reason = {});

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_FAILURE_H_
