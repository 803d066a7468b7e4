#ifndef ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_

#include <string>
#include <string_view>

#include "workbook/workbook_contents.h"

namespace ari2xls {

/// Writes `contents` as an Office Open XML workbook to the host file `hostPath`: sheet `table`,
/// then sheet `series` with its line chart, opened on the series. libxlsxwriter keeps each part
/// of the file in a working file in $TMPDIR meanwhile, removed as soon as it is opened. Raises
/// DataSetOutputFailure naming `dosName` when it cannot be written.
void writeWorkbookFile(const WorkbookContents& contents, const std::string& hostPath,
                       std::string_view dosName);

/// Whether this build writes workbook files: false where it was configured without
/// libxlsxwriter, and writeWorkbookFile then always fails.
bool workbookFilesWritten();

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_
