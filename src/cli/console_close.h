#ifndef ARI2XLS_CLI_CONSOLE_CLOSE_H_
#define ARI2XLS_CLI_CONSOLE_CLOSE_H_

#include <utility>
#include <vector>

namespace ari2xls {

class BatchConversion;
class StreamBatchReport;
class UnitTable;
class WorkbookSaver;

/// What every console runs when it closes, on its own thread, before the process ends: stops a
/// batch from starting another data set, closes the units of every context (a table being
/// rewritten is completed first), then waits for the workbooks being written, then erases a
/// batch's progress bar for good. The contexts share one deadline for each step, so a close
/// never hangs on a file system or a stopped terminal, however many contexts there are.
class ConsoleClose {
 public:
  /// Closes `units` and `workbook`, and the progress of `batchReport` where there is a batch.
  ConsoleClose(UnitTable& units, WorkbookSaver& workbook, StreamBatchReport* batchReport = nullptr)
      : units_{&units}, workbooks_{&workbook}, batchReport_(batchReport) {}
  /// Stops `batch`, closes every one of `units` and `workbooks` (one of each a worker), and
  /// the progress of `batchReport`.
  ConsoleClose(BatchConversion& batch, std::vector<UnitTable*> units,
               std::vector<WorkbookSaver*> workbooks, StreamBatchReport& batchReport)
      : batch_(&batch),
        units_(std::move(units)),
        workbooks_(std::move(workbooks)),
        batchReport_(&batchReport) {}

  /// Runs the steps in their order; a step that throws leaves the ones after it undone.
  void operator()() const;

 private:
  BatchConversion* batch_ = nullptr;
  std::vector<UnitTable*> units_;
  std::vector<WorkbookSaver*> workbooks_;
  StreamBatchReport* batchReport_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_CONSOLE_CLOSE_H_
