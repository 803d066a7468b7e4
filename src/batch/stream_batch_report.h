#ifndef ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_
#define ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_

#include "batch/batch_report.h"
#include "batch/progress_bar.h"

namespace ari2xls {

class OutputStream;
class TerminalFacts;

/// A batch's report on the process's streams: lines on stdout and stderr, and the progress as a
/// bar on stderr where that is a terminal.
class StreamBatchReport : public BatchReport {
 public:
  /// A report to `out` and `error`; the bar goes to `error` where `errorTerminal` says it is a
  /// terminal.
  StreamBatchReport(OutputStream& out, OutputStream& error, TerminalFacts& errorTerminal)
      : out_(out), error_(error), progress_(error, errorTerminal) {}

  uint32_t outputLine(std::string_view line) override;
  void errorLine(std::string_view line) override;
  void progressStarted(std::size_t total) override { progress_.start(total); }
  void progressMade(std::size_t done) override { progress_.update(done); }
  void progressEnded() override { progress_.erase(); }

  /// Erases the progress bar for good, from any thread: the console is closing.
  void stopProgress() { progress_.stop(); }

 private:
  OutputStream& out_;
  OutputStream& error_;
  ProgressBar progress_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_
