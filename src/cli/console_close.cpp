#include "cli/console_close.h"

#include "batch/stream_batch_report.h"
#include "recordio/unit_table.h"
#include "workbook/workbook_saver.h"

namespace ari2xls {

void ConsoleClose::operator()() const {
  units_->closeAllUnits();
  workbook_->close();
  // A batch ended by a signal leaves no progress bar behind on the terminal.
  if (batchReport_ != nullptr) batchReport_->stopProgress();
}

}  // namespace ari2xls
