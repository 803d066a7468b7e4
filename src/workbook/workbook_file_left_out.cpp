// The workbook writer of a build configured without libxlsxwriter: no workbook is ever written,
// and the front ends refuse --workbook before the run begins.

#include "workbook/workbook_failure.h"
#include "workbook/workbook_file.h"

namespace ari2xls {

bool workbookFilesWritten() { return false; }

void writeWorkbookFile(const WorkbookContents&, const std::string&, std::string_view dosName) {
  raiseWorkbookFailure(dosName, 0, "not available in this build");
}

}  // namespace ari2xls
