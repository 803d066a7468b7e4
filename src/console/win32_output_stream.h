#ifndef ARI2XLS_CONSOLE_WIN32_OUTPUT_STREAM_H_
#define ARI2XLS_CONSOLE_WIN32_OUTPUT_STREAM_H_

#include "console/output_stream.h"

namespace ari2xls {

/// An output stream on one of the process's standard streams, which it does not own.
class Win32OutputStream : public OutputStream {
 public:
  /// The stream `standardStream` (1 for standard output, 2 for standard error).
  explicit Win32OutputStream(int standardStream) : stream_(standardStream) {}

  uint32_t write(std::string_view bytes) override;
  /// True at once: neither a console nor a pipe can be asked whether it takes output now.
  bool waitUntilWritable(std::chrono::steady_clock::time_point deadline) override;

 private:
  int stream_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_OUTPUT_STREAM_H_
