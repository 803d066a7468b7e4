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
///
/// Memory is bounded whatever the input: a line of more than kMaxLineBytes bytes is reported as
/// kTooLong as soon as it is seen to be longer, and its rest is passed over by the next read.
/// That passing over is bounded too: each further kMaxLineBytes bytes without a line end are
/// reported as kTooLong once more, so that no read waits for ever on an endless line.
class LineReader {
 public:
  /// The longest line delivered, in bytes, its line end not counted.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  /// A reader of `fd`, which it does not own.
  explicit LineReader(int fd) : fd_(fd) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// The next line, without its line end; on kError, *systemError holds the errno.
  ReadLineStatus readLine(std::string& line, uint32_t* systemError);

 private:
  static constexpr std::size_t kBufferSize = 4096;

  /// Moves the buffered bytes up to the next LF (consumed too) into pending_, or all of them when
  /// no LF is buffered; true when the line has ended.
  bool takeBufferedBytes();
  /// Passes over buffered bytes of a line already reported too long; true when its LF was found.
  bool skipBufferedBytes();
  /// Refills the buffer: false with *status set at the end of the input or on a failure.
  bool fillBuffer(ReadLineStatus* status, uint32_t* systemError);

  int fd_;
  char buffer_[kBufferSize];
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
  // The bytes of the line being read; they survive a failed read.
  std::string pending_;
  bool pendingStarted_ = false;
  bool tooLong_ = false;          // pending_ has grown beyond the bound; its bytes are dropped
  bool skipping_ = false;         // the rest of a line reported too long is being passed over
  std::size_t skippedBytes_ = 0;  // bytes passed over since the last report
  bool ended_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_LINE_READER_H_
