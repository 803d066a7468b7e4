// The folder watch on Linux: inotify, and listings where no watch can be set.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <utility>

#include "watch/folder_watcher.h"
#include "watch/folder_watcher_base.h"

namespace ari2xls {
namespace {

// Bytes written (IN_MODIFY) and names made or moved in are changes; a close after writing is
// not, since the converter's own readings open the inputs read-write and would raise it. The
// folder's own removal or move ends its watch.
constexpr uint32_t kWatchedEvents = IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE |
                                    IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_EXCL_UNLINK;

// One read takes this many bytes of events; a read that leaves room for the longest event has
// emptied the queue.
constexpr std::size_t kEventBuffer = 64 * 1024;
constexpr std::size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;

int64_t nanosecondsOf(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileSignature signatureOf(const struct stat& status) {
  return FileSignature{.size = static_cast<uint64_t>(status.st_size),
                       .modified = nanosecondsOf(status.st_mtim),
                       .node = static_cast<uint64_t>(status.st_ino)};
}

// Moves a descriptor kept open above the standard streams: where one of them is closed, it stays
// closed for the console.
int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

class LinuxFolderWatcher : public FolderWatcherBase {
 public:
  explicit LinuxFolderWatcher(std::function<bool(std::string_view)> wanted)
      : FolderWatcherBase(std::move(wanted)) {
    // A read lease taken to learn whether a file is open for writing is broken by the kernel
    // with SIGIO when a writer opens the file in that moment; the lease is let go at once anyway,
    // and the signal must not end the process.
    ::signal(SIGIO, SIG_IGN);
    notify_ = aboveStandardStreams(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (notify_ < 0) noWatchReason_ = std::strerror(errno);
  }
  ~LinuxFolderWatcher() override {
    if (notify_ >= 0) ::close(notify_);
  }

  bool listFolder(std::size_t folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    int fd = aboveStandardStreams(
        ::open(folderAt(folder).path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) return false;
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
      ::close(fd);
      return false;
    }
    errno = 0;
    while (struct dirent* entry = readdir(directory)) {
      std::string_view name(entry->d_name);
      if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
        continue;
      }
      if (!wanted(name)) continue;
      struct stat status;
      if (fstatat(dirfd(directory), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) {
        continue;
      }
      entries.push_back(FolderEntry{.name = std::string(name), .signature = signatureOf(status)});
    }
    bool whole = errno == 0;
    closedir(directory);
    return whole;
  }

  std::optional<FileState> fileState(std::size_t folder, const std::string& name) override {
    std::string path = folderAt(folder).path + '/' + name;
    // Not blocking: a FIFO is never waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    bool writing = false;
    struct stat status;
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
      // The kernel grants a read lease only while no descriptor anywhere has the file open for
      // writing: the exact answer, for the files this program's user owns.
      if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
      } else if (errno == EAGAIN) {
        writing = true;
      } else {
        // Another user's file, or a file system without leases: a writer that holds the
        // sharing lock converters take (a write lock on the file) is seen.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        writing = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
      }
    }
    ::close(fd);
    if (!regular) return std::nullopt;
    return FileState{.signature = signatureOf(status), .beingWritten = writing};
  }

 private:
  /// A folder watched, and how the system watches it now.
  struct Folder : WatchedFolder {
    int watch = -1;  ///< its inotify watch while it is watched so
    /// The folder the path named when it was found.
    dev_t device = 0;
    ino_t inode = 0;
  };

  Folder& folderAt(std::size_t index) { return static_cast<Folder&>(watchedFolder(index)); }

  std::unique_ptr<WatchedFolder> makeFolder(const std::string&) override {
    return std::make_unique<Folder>();
  }

  bool findFolder(std::size_t index) override {
    Folder& folder = folderAt(index);
    struct stat status;
    if (::stat(folder.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    return true;
  }

  WatchStart startWatch(std::size_t index, std::string& reason) override {
    Folder& folder = folderAt(index);
    if (notify_ < 0) {
      reason = "no watch can be had: " + noWatchReason_;
      return WatchStart::kRefused;
    }
    int watch = inotify_add_watch(notify_, folder.path.c_str(), kWatchedEvents);
    if (watch < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return WatchStart::kNotThere;
      // ENOSPC: the watches of this user are used up. Any other refusal: no watch either.
      reason = errno == ENOSPC ? "the system's limit of watches is reached" : std::strerror(errno);
      return WatchStart::kRefused;
    }
    // The watch is on the folder the path names now; looked at again after it is set.
    if (!stillThere(index)) {
      inotify_rm_watch(notify_, watch);
      return WatchStart::kNotThere;
    }
    folder.watch = watch;
    byWatch_[watch] = index;
    return WatchStart::kWatching;
  }

  void waitForNotifications(std::chrono::milliseconds wait) override {
    struct pollfd descriptor {
      .fd = notify_, .events = POLLIN, .revents = 0
    };
    int ready = ::poll(&descriptor, notify_ >= 0 ? 1 : 0, static_cast<int>(wait.count()));
    if (ready > 0) readEvents();
  }

  bool stillThere(std::size_t index) override {
    Folder& folder = folderAt(index);
    struct stat status;
    return ::stat(folder.path.c_str(), &status) == 0 && status.st_dev == folder.device &&
           status.st_ino == folder.inode;
  }

  void endWatch(std::size_t index) override {
    Folder& folder = folderAt(index);
    if (folder.watch < 0) return;
    inotify_rm_watch(notify_, folder.watch);
    byWatch_.erase(folder.watch);
    folder.watch = -1;
  }

  /// Reads every event queued and tells what they say.
  void readEvents() {
    alignas(inotify_event) char buffer[kEventBuffer];
    for (;;) {
      ssize_t n = ::read(notify_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t offset = 0; offset < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        std::string_view name(event->name, event->len > 0 ? strnlen(event->name, event->len) : 0);
        apply(event->wd, event->mask, name);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (static_cast<std::size_t>(n) <= sizeof buffer - kLongestEvent) return;
    }
  }

  void apply(int watch, uint32_t mask, std::string_view name) {
    if (mask & IN_Q_OVERFLOW) {
      // Events are lost: every folder watched is listed afresh, so nothing is missed.
      for (std::size_t index = 0; index < folderCount(); ++index) {
        if (folderAt(index).present && !folderAt(index).polled) {
          tell(index, FolderEventKind::kRescan);
        }
      }
      return;
    }
    auto found = byWatch_.find(watch);
    if (found == byWatch_.end()) return;
    std::size_t index = found->second;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
      lose(index);
      return;
    }
    if ((mask & IN_ISDIR) || name.empty() || !wanted(name)) return;
    if (mask & (IN_MODIFY | IN_CREATE | IN_MOVED_TO)) {
      tell(index, FolderEventKind::kChanged, std::string(name));
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
      tell(index, FolderEventKind::kRemoved, std::string(name));
    }
  }

  int notify_ = -1;
  std::string noWatchReason_;
  std::unordered_map<int, std::size_t> byWatch_;
};

}  // namespace

const char kFolderSeparator = '/';

bool folderWatchAvailable() { return true; }

std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<bool(std::string_view)> wanted) {
  return std::make_unique<LinuxFolderWatcher>(std::move(wanted));
}

std::string localTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::int64_t wallClockNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return nanosecondsOf(now);
}

}  // namespace ari2xls
