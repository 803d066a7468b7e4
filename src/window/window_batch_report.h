#ifndef ARI2XLS_WINDOW_WINDOW_BATCH_REPORT_H_
#define ARI2XLS_WINDOW_WINDOW_BATCH_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "batch/batch_report.h"

namespace ari2xls {

/// The report of the files converted in the window: each line, of stdout or stderr alike, goes to
/// Graphic1 in the order the batch makes them; the progress is left out, the lines show it.
class WindowBatchReport : public BatchReport {
 public:
  /// Takes each line, in host bytes, on the batch's thread; must not wait for the window.
  using Line = std::function<void(std::string line)>;

  explicit WindowBatchReport(Line line) : line_(std::move(line)) {}

  uint32_t outputLine(std::string_view line) override;
  void errorLine(std::string_view line) override;
  void progressStarted(std::size_t) override {}
  void progressMade(std::size_t) override {}
  void progressEnded() override {}

 private:
  std::mutex mutex_;
  Line line_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_BATCH_REPORT_H_
