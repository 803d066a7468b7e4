#ifndef ARI2XLS_CLI_CONSOLE_CLOSE_H_
#define ARI2XLS_CLI_CONSOLE_CLOSE_H_

namespace ari2xls {

class StreamBatchReport;
class UnitTable;
class WorkbookSaver;

/// What every console runs when it closes, on its own thread, before the process ends: closes
/// the units (a table being rewritten is completed first), then waits for the workbook being
/// written, then erases a batch's progress bar for good. Each step waits a bounded time, so a
/// close never hangs on a file system or a stopped terminal.
class ConsoleClose {
 public:
  /// Closes `units` and `workbook`, and the progress of `batchReport` where there is a batch.
  ConsoleClose(UnitTable& units, WorkbookSaver& workbook, StreamBatchReport* batchReport = nullptr)
      : units_(&units), workbook_(&workbook), batchReport_(batchReport) {}

  /// Runs the steps in their order; a step that throws leaves the ones after it undone.
  void operator()() const;

 private:
  UnitTable* units_;
  WorkbookSaver* workbook_;
  StreamBatchReport* batchReport_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_CONSOLE_CLOSE_H_
