#include "e2e/small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

SmallTmpfs::SmallTmpfs(const std::string& directory, const char* size) : directory_(directory) {
  if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    unavailable_ = std::string("mkdir: ") + std::strerror(errno);
  } else if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                   (std::string("size=") + size + ",mode=1777").c_str()) != 0) {
    unavailable_ = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
  } else {
    mounted_ = true;
  }
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::fill(const std::string& name) const {
  int fd = open((directory_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A tmpfs hands out whole pages: written a page at a time and then byte by byte, the file
  // takes the last of them.
  const std::string page(4096, 'x');
  while (write(fd, page.data(), page.size()) > 0) {
  }
  while (write(fd, "x", 1) > 0) {
  }
  close(fd);
  return true;
}

}  // namespace e2e
