#include "console/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace ari2xls {

uint32_t writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return static_cast<uint32_t>(errno);
    }
    // A write that takes nothing would be retried for ever.
    if (count == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

}  // namespace ari2xls
