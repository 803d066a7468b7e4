#ifndef ARI2XLS_CONSOLE_POSIX_OUTPUT_STREAM_H_
#define ARI2XLS_CONSOLE_POSIX_OUTPUT_STREAM_H_

#include "console/output_stream.h"

namespace ari2xls {

/// An output stream on a file descriptor, which it does not own.
class PosixOutputStream : public OutputStream {
 public:
  /// The stream on `fd` (1 for standard output, 2 for standard error).
  explicit PosixOutputStream(int fd) : fd_(fd) {}

  uint32_t write(std::string_view bytes) override;
  bool waitUntilWritable(std::chrono::steady_clock::time_point deadline) override;

 private:
  int fd_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_POSIX_OUTPUT_STREAM_H_
