// The folder watch on Linux: inotify, and listings where no watch can be set.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "watch/folder_watcher.h"

namespace ari2xls {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes written (IN_MODIFY) and names made or moved in are changes; a close after writing is
// not, since the converter's own readings open the inputs read-write and would raise it. The
// folder's own removal or move ends its watch.
constexpr uint32_t kWatchedEvents = IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE |
                                    IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_EXCL_UNLINK;

// How often a folder that is not there is looked for, and a watched one's path looked at (a
// parent renamed raises nothing on the folder itself).
constexpr auto kLookAgain = std::chrono::milliseconds(500);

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

class LinuxFolderWatcher : public FolderWatcher {
 public:
  explicit LinuxFolderWatcher(std::function<bool(std::string_view)> wanted)
      : wanted_(std::move(wanted)) {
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

  void addFolder(const std::string& path) override {
    folders_.push_back(Folder{.path = path});
    std::size_t index = folders_.size() - 1;
    if (!tryToWatch(index)) tell(index, FolderEventKind::kGone);
  }

  void waitForChanges(std::chrono::milliseconds timeout,
                      std::vector<FolderEvent>& events) override {
    if (queued_.empty()) {
      Clock::time_point now = Clock::now();
      Clock::time_point until = std::min(now + timeout, nextLook_);
      int wait = static_cast<int>(
          std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration(0)))
              .count());
      struct pollfd descriptor {
        .fd = notify_, .events = POLLIN, .revents = 0
      };
      int ready = ::poll(&descriptor, notify_ >= 0 ? 1 : 0, wait);
      if (ready > 0) readEvents();
      if (Clock::now() >= nextLook_) lookAtFolders();
    }
    for (FolderEvent& event : queued_) events.push_back(std::move(event));
    queued_.clear();
  }

  bool listFolder(std::size_t folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    int fd = aboveStandardStreams(
        ::open(folders_[folder].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
      if (!wanted_(name)) continue;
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
    std::string path = folders_[folder].path + '/' + name;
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
  /// A folder watched: its path as given, and how it is watched now.
  struct Folder {
    std::string path{};
    bool present = false;
    int watch = -1;  ///< its inotify watch while it is watched so
    dev_t device = 0;
    ino_t inode = 0;
    /// Listed rather than watched, and what the last listing found.
    bool polled = false;
    std::unordered_map<std::string, FileSignature> listed{};
    Clock::time_point nextPoll{};
  };

  void tell(std::size_t folder, FolderEventKind kind, std::string name = {}) {
    queued_.push_back(FolderEvent{.folder = folder, .kind = kind, .name = std::move(name)});
  }

  /// Sets the watch of folder `index`, or lists it where no watch can be had; false when the
  /// path names no folder that can be read.
  bool tryToWatch(std::size_t index) {
    Folder& folder = folders_[index];
    struct stat status;
    if (::stat(folder.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if (!folder.polled && notify_ >= 0) {
      int watch = inotify_add_watch(notify_, folder.path.c_str(), kWatchedEvents);
      if (watch >= 0) {
        // The watch is on the folder the path names now; looked at again after it is set.
        struct stat watched;
        if (::stat(folder.path.c_str(), &watched) != 0 || watched.st_ino != status.st_ino ||
            watched.st_dev != status.st_dev) {
          inotify_rm_watch(notify_, watch);
          return false;
        }
        folder.watch = watch;
        byWatch_[watch] = index;
        folder.present = true;
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
        return true;
      }
      if (errno == ENOENT || errno == ENOTDIR) return false;
      // ENOSPC: the watches of this user are used up. Any other refusal: no watch either.
      folder.polled = true;
      tell(index, FolderEventKind::kPolling,
           errno == ENOSPC ? "the system's limit of watches is reached" : std::strerror(errno));
    } else if (!folder.polled) {
      folder.polled = true;
      tell(index, FolderEventKind::kPolling, "no watch can be had: " + noWatchReason_);
    }
    std::vector<FolderEntry> entries;
    folder.present = true;
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    if (!listFolder(index, entries)) {
      folder.present = false;
      return false;
    }
    folder.listed.clear();
    for (FolderEntry& entry : entries) folder.listed.emplace(entry.name, entry.signature);
    folder.nextPoll = Clock::now() + kFolderPollInterval;
    return true;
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
      for (std::size_t index = 0; index < folders_.size(); ++index) {
        if (folders_[index].present && !folders_[index].polled) {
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
    if ((mask & IN_ISDIR) || name.empty() || !wanted_(name)) return;
    if (mask & (IN_MODIFY | IN_CREATE | IN_MOVED_TO)) {
      tell(index, FolderEventKind::kChanged, std::string(name));
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
      tell(index, FolderEventKind::kRemoved, std::string(name));
    }
  }

  /// The path of folder `index` no longer names the folder watched: its watch ends.
  void lose(std::size_t index) {
    Folder& folder = folders_[index];
    if (folder.watch >= 0) {
      inotify_rm_watch(notify_, folder.watch);
      byWatch_.erase(folder.watch);
      folder.watch = -1;
    }
    folder.listed.clear();
    if (folder.present) {
      folder.present = false;
      tell(index, FolderEventKind::kGone);
    }
  }

  /// Looks for the folders that are not there, at the paths of those watched, and lists those
  /// that cannot be watched when they are due.
  void lookAtFolders() {
    Clock::time_point now = Clock::now();
    nextLook_ = now + kLookAgain;
    for (std::size_t index = 0; index < folders_.size(); ++index) {
      Folder& folder = folders_[index];
      if (!folder.present) {
        if (tryToWatch(index)) tell(index, FolderEventKind::kBack);
        continue;
      }
      struct stat status;
      if (::stat(folder.path.c_str(), &status) != 0 || status.st_dev != folder.device ||
          status.st_ino != folder.inode) {
        lose(index);
        continue;
      }
      if (folder.polled && now >= folder.nextPoll) poll(index);
    }
  }

  /// Lists a folder that cannot be watched and tells how it differs from the last listing.
  void poll(std::size_t index) {
    Folder& folder = folders_[index];
    folder.nextPoll = Clock::now() + kFolderPollInterval;
    std::vector<FolderEntry> entries;
    if (!listFolder(index, entries)) {
      lose(index);
      return;
    }
    std::unordered_map<std::string, FileSignature> listed;
    for (FolderEntry& entry : entries) {
      auto before = folder.listed.find(entry.name);
      if (before == folder.listed.end() || !(before->second == entry.signature)) {
        tell(index, FolderEventKind::kChanged, entry.name);
      }
      listed.emplace(std::move(entry.name), entry.signature);
    }
    for (const auto& [name, signature] : folder.listed) {
      if (!listed.contains(name)) tell(index, FolderEventKind::kRemoved, name);
    }
    folder.listed = std::move(listed);
  }

  std::function<bool(std::string_view)> wanted_;
  int notify_ = -1;
  std::string noWatchReason_;
  std::vector<Folder> folders_;
  std::unordered_map<int, std::size_t> byWatch_;
  std::vector<FolderEvent> queued_;
  Clock::time_point nextLook_ = Clock::now() + kLookAgain;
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
