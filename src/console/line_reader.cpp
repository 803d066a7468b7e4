#include "console/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ari2xls {

ReadLineStatus LineReader::readLine(std::string& line, uint32_t* systemError) {
  for (;;) {
    if (pos_ < limit_) {
      pendingStarted_ = true;
      const char* start = buffer_ + pos_;
      const void* lf = std::memchr(start, '\n', limit_ - pos_);
      if (lf != nullptr) {
        const char* end = static_cast<const char*>(lf);
        pending_.append(start, end);
        pos_ += static_cast<std::size_t>(end - start) + 1;
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        break;
      }
      pending_.append(start, limit_ - pos_);
      pos_ = limit_;
    }
    if (ended_) {
      if (!pendingStarted_) return ReadLineStatus::kEndOfInput;
      break;
    }
    ssize_t count = ::read(fd_, buffer_, kBufferSize);
    if (count > 0) {
      pos_ = 0;
      limit_ = static_cast<std::size_t>(count);
    } else if (count == 0) {
      ended_ = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever shares it: wait until input is there.
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) {
        *systemError = static_cast<uint32_t>(errno);
        return ReadLineStatus::kError;
      }
    } else {
      *systemError = static_cast<uint32_t>(errno);
      return ReadLineStatus::kError;
    }
  }
  line.swap(pending_);
  pending_.clear();
  pendingStarted_ = false;
  return ReadLineStatus::kLine;
}

}  // namespace ari2xls
