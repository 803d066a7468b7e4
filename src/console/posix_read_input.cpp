#include "console/read_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ari2xls {

std::ptrdiff_t readInput(int fd, char* buffer, std::size_t size, uint32_t* systemError) {
  for (;;) {
    ssize_t count = ::read(fd, buffer, size);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever shares it: wait until input is there.
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, -1) >= 0 || errno == EINTR) continue;
    }
    *systemError = static_cast<uint32_t>(errno);
    return -1;
  }
}

}  // namespace ari2xls
