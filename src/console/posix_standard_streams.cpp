#include "console/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ari2xls {
namespace {

// A path-only descriptor can be neither read nor written: both fail with EBADF, as on a closed
// descriptor. /dev/null is the usual target; the root directory is there even in a bare chroot.
constexpr const char* kPlaceholderPaths[] = {"/dev/null", "/"};

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

bool occupyClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!isClosed(fd)) continue;
    int placeholder = -1;
    for (const char* path : kPlaceholderPaths) {
      placeholder = ::open(path, O_PATH);
      if (placeholder >= 0) break;
    }
    if (placeholder < 0) return false;
    // The lowest free descriptor is taken; the lower standard streams are open by now.
    if (placeholder != fd) {
      ::close(placeholder);
      return false;
    }
  }
  return true;
}

}  // namespace ari2xls
