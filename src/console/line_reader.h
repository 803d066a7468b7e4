#ifndef ARI2XLS_CONSOLE_LINE_READER_H_
#define ARI2XLS_CONSOLE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/host_console.h"

namespace ari2xls {

/// Reads lines from a file descriptor through a buffer of its own: LF ends a line, a CR directly
/// before it is dropped, and bytes after the last LF are a last line. Once the end of the input
/// has been seen, every further read reports it.
class LineReader {
 public:
  /// A reader of `fd`, which it does not own.
  explicit LineReader(int fd) : fd_(fd) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// The next line, without its line end; on kError, *systemError holds the errno.
  ReadLineStatus readLine(std::string& line, uint32_t* systemError);

 private:
  static constexpr std::size_t kBufferSize = 4096;

  int fd_;
  char buffer_[kBufferSize];
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
  // The bytes of the line being read; they survive a failed read.
  std::string pending_;
  bool pendingStarted_ = false;
  bool ended_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_LINE_READER_H_
