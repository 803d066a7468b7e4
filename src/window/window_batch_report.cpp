/*
 * Passes lines of both kinds to one callback under a mutex, so concurrent callers deliver them
 * singly.
 */
#include "window/window_batch_report.h"

namespace ari2xls {

uint32_t WindowBatchReport::outputLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  line_(std::string(line));
  return 0;
}

void WindowBatchReport::errorLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  line_(std::string(line));
}

}  // namespace ari2xls
