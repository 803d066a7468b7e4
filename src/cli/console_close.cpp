#include "cli/console_close.h"

#include <chrono>

#include "batch/batch_conversion.h"
#include "batch/stream_batch_report.h"
#include "recordio/unit_table.h"
#include "workbook/workbook_saver.h"

namespace ari2xls {

void ConsoleClose::operator()() const {
  if (batch_ != nullptr) batch_->stopForGood();
  if (units_.size() == 1) {
    units_[0]->closeAllUnits();
  } else {
    // Every context stops beginning tables before the close waits for any of them: otherwise one
    // could start a table while the close waits for another's.
    for (UnitTable* units : units_) units->refuseNewFiles();
    const auto deadline = std::chrono::steady_clock::now() + kRewriteCompletionLimit;
    for (UnitTable* units : units_) units->closeAllUnits(deadline);
  }
  const auto deadline = std::chrono::steady_clock::now() + WorkbookSaver::kCloseLimit;
  for (WorkbookSaver* workbook : workbooks_) workbook->close(deadline);
  // A batch ended by a signal leaves no progress bar behind on the terminal.
  if (batchReport_ != nullptr) batchReport_->stopProgress();
}

}  // namespace ari2xls
