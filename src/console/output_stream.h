#ifndef ARI2XLS_CONSOLE_OUTPUT_STREAM_H_
#define ARI2XLS_CONSOLE_OUTPUT_STREAM_H_

#include <chrono>
#include <cstdint>
#include <string_view>

namespace ari2xls {

/// A stream of bytes out of the process, such as standard output or standard error: where a
/// front end writes its lines and its progress bar.
class OutputStream {
 public:
  virtual ~OutputStream() = default;

  /// Writes all of `bytes`, again after an interruption and a partial write, and buffers
  /// nothing: 0, or the system error code of the write that failed.
  virtual uint32_t write(std::string_view bytes) = 0;
  /// Waits until the stream takes output or `deadline` passes; whether it takes output.
  virtual bool waitUntilWritable(std::chrono::steady_clock::time_point deadline) = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_OUTPUT_STREAM_H_
