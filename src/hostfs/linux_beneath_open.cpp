#include "hostfs/linux_beneath_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {
namespace {

// The kernel's own limit on the symbolic links one resolution follows.
constexpr int kMaxLinks = 40;
// How often openat2 is asked again when it could not rule out a race on "..".
constexpr int kRaceRetries = 8;

// Whether the kernel has been found to lack openat2 (or to forbid it to this process).
std::atomic<bool> kernelLacksOpenat2 = false;

int openat2Beneath(int root, const std::string& relative, int flags, mode_t mode) {
  open_how how = {};
  how.flags = static_cast<unsigned long long>(flags);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH;
  long fd;
  do {
    fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : static_cast<int>(fd);
}

// Whether openat2 works at all here: a sandbox may refuse the call itself with EPERM, which
// opening the directory itself as a path can never be refused with.
bool openat2Works(int root) {
  int fd = openat2Beneath(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) ::close(fd);
  return fd >= 0 || (fd != -ENOSYS && fd != -EPERM);
}

// The components still to be walked, the next one last, so that a link's target takes the
// place of the link by being pushed on top.
using PendingComponents = std::vector<std::string>;

// Puts the components of a host path before those pending, keeping "." and ".." and dropping
// empty ones; a trailing '/' becomes a final empty component, so that the last thing opened
// must be a directory.
void splitInto(std::string_view path, PendingComponents& pending) {
  if (!path.empty() && path.back() == '/') pending.emplace_back();
  std::size_t end = path.size();
  // From the last component to the first.
  for (;;) {
    std::size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) pending.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) return;
    end = slash;
  }
}

// The target of the symbolic link `name` in the directory `directory`, or minus errno.
int readLink(int directory, const char* name, std::string& target) {
  char buffer[PATH_MAX];
  ssize_t n = readlinkat(directory, name, buffer, sizeof buffer);
  if (n < 0) return -errno;
  if (static_cast<std::size_t>(n) >= sizeof buffer) return -ENAMETOOLONG;
  target.assign(buffer, static_cast<std::size_t>(n));
  return 0;
}

// The part of the absolute path `path` below its shortest prefix that is the directory `root`
// itself ("." where nothing is below it), looking only at prefixes that end at `from` or later;
// nullopt where no such prefix is `root`. The prefixes are looked at with stat(2), which follows
// links on the way as the kernel would, so that every name of the root (the path it was opened
// by, a link to it, a way out of it and back) leads back beneath it. Nothing is opened, and the
// rest is resolved beneath `root` again, so a path that enters and then leaves stays refused.
std::optional<std::string> belowRoot(int root, const std::string& path, std::size_t from) {
  struct stat rootStatus;
  if (fstat(root, &rootStatus) != 0) return std::nullopt;
  std::size_t end = 0;
  for (;;) {
    if (end >= from) {
      std::string prefix = end == 0 ? "/" : path.substr(0, end);
      struct stat status;
      if (stat(prefix.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
      if (status.st_dev == rootStatus.st_dev && status.st_ino == rootStatus.st_ino) {
        std::size_t rest = path.find_first_not_of('/', end);
        return rest == std::string::npos ? std::string(".") : path.substr(rest);
      }
    }
    std::size_t start = path.find_first_not_of('/', end);
    if (start == std::string::npos) return std::nullopt;
    end = std::min(path.find('/', start), path.size());
  }
}

// The directories walked through, each a descriptor of its own; the innermost is last.
class DirectoryStack {
 public:
  explicit DirectoryStack(int root) : root_(root) {}
  ~DirectoryStack() {
    for (int fd : opened_) ::close(fd);
  }
  DirectoryStack(const DirectoryStack&) = delete;
  DirectoryStack& operator=(const DirectoryStack&) = delete;

  int current() const { return opened_.empty() ? root_ : opened_.back(); }
  bool atRoot() const { return opened_.empty(); }
  void enter(int fd) { opened_.push_back(fd); }
  void leave() {
    ::close(opened_.back());
    opened_.pop_back();
  }
  void leaveAll() {
    while (!atRoot()) leave();
  }

 private:
  int root_;
  std::vector<int> opened_;
};

// RESOLVE_BENEATH done by hand: each component is opened with O_NOFOLLOW relative to the
// directory before it, so no link is ever followed by the kernel; links are read and their
// targets walked the same way. Where the walk would leave the root (an absolute link, a ".." at
// the root) and the way it takes comes back into the root, it goes on from there beneath the
// root; a way that stays out is refused.
int walkBeneath(int root, const std::string& relative, int flags, mode_t mode) {
  if (relative.size() >= PATH_MAX) return -ENAMETOOLONG;
  if (relative.empty()) return -ENOENT;
  if (relative.front() == '/') return -EXDEV;
  PendingComponents pending;
  pending.reserve(8);
  splitInto(relative, pending);
  DirectoryStack directories(root);
  int links = 0;
  // Goes on beneath the root with what `path` leads to below it, where it leads back into it.
  auto reenter = [&](const std::string& path, std::size_t from) {
    std::optional<std::string> rest = belowRoot(root, path, from);
    if (!rest) return -EXDEV;
    directories.leaveAll();
    splitInto(*rest, pending);
    return 0;
  };
  // A link's target takes the place of the link.
  auto followLink = [&](const std::string& target) {
    if (++links > kMaxLinks) return -ELOOP;
    if (target.empty()) return -ENOENT;
    if (target.front() == '/') return reenter(target, 0);
    splitInto(target, pending);
    return 0;
  };
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    bool last = pending.empty();
    if (name == "..") {
      if (directories.atRoot()) {
        // The root's parent, named through the root's descriptor, then the rest of the way.
        std::string way = "/proc/self/fd/" + std::to_string(root) + "/..";
        std::size_t from = way.size();
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) way += "/" + *it;
        pending.clear();
        if (int failed = reenter(way, from); failed != 0) return failed;
        continue;
      }
      directories.leave();
      if (last) pending.emplace_back(".");
      continue;
    }
    if ((name == "." || name.empty()) && !last) continue;
    if (last) {
      if (name.empty()) name = ".";
      int fd;
      do {
        fd = openat(directories.current(), name.c_str(), flags | O_NOFOLLOW, mode);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) return fd;
      int error = errno;
      struct stat status;
      if (error != ELOOP ||
          fstatat(directories.current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(status.st_mode)) {
        return -error;
      }
      std::string target;
      if (int failed = readLink(directories.current(), name.c_str(), target); failed != 0) {
        return failed;
      }
      if (int failed = followLink(target); failed != 0) return failed;
      continue;
    }
    int fd = openat(directories.current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // A missing directory named with a trailing '/' is what the kernel reports for it.
      if (errno == ENOENT && pending.size() == 1 && pending.back().empty() &&
          (flags & O_CREAT) != 0) {
        return -EISDIR;
      }
      return -errno;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
      int error = errno;
      ::close(fd);
      return -error;
    }
    if (S_ISDIR(status.st_mode)) {
      directories.enter(fd);
      continue;
    }
    if (!S_ISLNK(status.st_mode)) {
      ::close(fd);
      return -ENOTDIR;
    }
    std::string target;
    int failed = readLink(fd, "", target);
    ::close(fd);
    if (failed != 0) return failed;
    if (failed = followLink(target); failed != 0) return failed;
  }
  return -ENOENT;  // not reached: the last component always returns
}

}  // namespace

int openBeneath(int root, const std::string& relative, int flags, mode_t mode,
                BeneathResolution resolution) {
  if (resolution == BeneathResolution::kKernel && !kernelLacksOpenat2.load()) {
    for (int attempt = 0; attempt < kRaceRetries; ++attempt) {
      int fd = openat2Beneath(root, relative, flags, mode);
      if (fd == -EAGAIN) continue;
      // The kernel refuses every absolute link and every ".." at the root: the walk looks at
      // whether the way leads back beneath the root.
      if (fd == -EXDEV) break;
      if (fd != -ENOSYS && fd != -EPERM) return fd;
      if (fd == -EPERM && openat2Works(root)) return fd;
      kernelLacksOpenat2 = true;
      break;
    }
  }
  return walkBeneath(root, relative, flags, mode);
}

}  // namespace ari2xls
