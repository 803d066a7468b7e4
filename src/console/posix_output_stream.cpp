/*
 * Writes to a descriptor and waits on it with poll() up to a deadline.
 */
#include "console/posix_output_stream.h"

#include <poll.h>

#include <cerrno>

#include "console/write_all.h"

namespace ari2xls {

uint32_t PosixOutputStream::write(std::string_view bytes) { return writeAll(fd_, bytes); }

bool PosixOutputStream::waitUntilWritable(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Recomputed each round, so interruptions do not extend the wait; rounding up makes 0.4 ms a
    // poll of 1 ms instead of an early false.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd entry {
      fd_, POLLOUT, 0
    };
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return (entry.revents & POLLOUT) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace ari2xls
