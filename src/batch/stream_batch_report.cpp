#include "batch/stream_batch_report.h"

#include <string>

#include "console/output_stream.h"

namespace ari2xls {
namespace {

/// `line` with its line end, as one write.
std::string withLineEnd(std::string_view line) {
  std::string bytes(line);
  bytes.push_back('\n');
  return bytes;
}

}  // namespace

uint32_t StreamBatchReport::outputLine(std::string_view line) {
  return out_.write(withLineEnd(line));
}

void StreamBatchReport::errorLine(std::string_view line) {
  progress_.erase();
  error_.write(withLineEnd(line));
}

}  // namespace ari2xls
