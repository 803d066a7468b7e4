#ifndef ARI2XLS_BATCH_BATCH_REPORT_H_
#define ARI2XLS_BATCH_BATCH_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ari2xls {

/// Where a batch tells what it does: the lines for stdout and stderr (host bytes, without their
/// line ends) and its progress over the operands. The workers of a batch call it at once from
/// their threads: each call is made whole before another begins, so no line is split by another
/// or by the progress.
class BatchReport {
 public:
  virtual ~BatchReport() = default;

  /// One line on stdout: 0, or the system error code of the write that failed.
  virtual uint32_t outputLine(std::string_view line) = 0;
  /// One line on stderr; a progress shown makes room for it. With stderr gone the line is lost.
  virtual void errorLine(std::string_view line) = 0;
  /// The batch starts over `total` operands, none of them done.
  virtual void progressStarted(std::size_t total) = 0;
  /// `done` operands are done.
  virtual void progressMade(std::size_t done) = 0;
  /// Every operand is done: what showed the progress goes away.
  virtual void progressEnded() = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_BATCH_REPORT_H_
