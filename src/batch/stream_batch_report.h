#ifndef ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_
#define ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_

#include <mutex>

#include "batch/batch_report.h"
#include "batch/progress_bar.h"

namespace ari2xls {

class OutputStream;
class TerminalFacts;

/// A batch's report on the process's streams: lines on stdout and stderr, and the progress as a
/// bar on stderr where that is a terminal. The calls of the workers are serialised, and each line
/// goes out in one write with its line end.
class StreamBatchReport : public BatchReport {
 public:
  /// A report to `out` and `error`; the bar goes to `error` where `errorTerminal` says it is a
  /// terminal.
  StreamBatchReport(OutputStream& out, OutputStream& error, TerminalFacts& errorTerminal)
      : out_(out), error_(error), progress_(error, errorTerminal) {}

  uint32_t outputLine(std::string_view line) override;
  void errorLine(std::string_view line) override;
  void progressStarted(std::size_t total) override;
  void progressMade(std::size_t done) override;
  void progressEnded() override;

  /// Erases the progress bar for good, from any thread: the console is closing. Takes no turn
  /// among the workers' calls, so that a worker stuck in a write cannot keep the close waiting.
  void stopProgress() { progress_.stop(); }

 private:
  OutputStream& out_;
  OutputStream& error_;
  ProgressBar progress_;
  /// Gives the workers' calls their turns: the bar is drawn by one of them at a time, and a line
  /// never stands between a bar's erasing and its own write.
  std::mutex turn_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_STREAM_BATCH_REPORT_H_
