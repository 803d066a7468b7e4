/*
 * Each call holds turn_ for as long as it uses a stream or the bar, but builds a line's bytes
 * before taking it, so that copying keeps no other worker waiting.
 */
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
  const std::string bytes = withLineEnd(line);
  std::lock_guard<std::mutex> turn(turn_);
  return out_.write(bytes);
}

void StreamBatchReport::errorLine(std::string_view line) {
  const std::string bytes = withLineEnd(line);
  std::lock_guard<std::mutex> turn(turn_);
  progress_.erase();
  error_.write(bytes);
}

void StreamBatchReport::progressStarted(std::size_t total) {
  std::lock_guard<std::mutex> turn(turn_);
  progress_.start(total);
}

void StreamBatchReport::progressMade(std::size_t done) {
  std::lock_guard<std::mutex> turn(turn_);
  progress_.update(done);
}

void StreamBatchReport::progressEnded() {
  std::lock_guard<std::mutex> turn(turn_);
  // Erasing does not disable the bar: a progressMade after this could draw it again, so this has
  // to be the last progress call of a batch.
  progress_.erase();
}

}  // namespace ari2xls
