#include "hostfs/linux_folder_index.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "hostfs/ascii_case.h"
#include "hostfs/linux_folder_entries.h"

namespace ari2xls {
namespace {

// The changes of a folder's entries and of the folder itself. Writes to the files in it raise
// no event, so converting a data set queues one event at most: the table file created.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A folder whose entries take this many bytes (about a thousand names) is learnt at its first
// lookup.
constexpr off_t kLargeFolderBytes = 32 * 1024;

// How many times a lookup tries to take the index before it waits asleep: some tens of
// microseconds, more than a lookup in a learnt folder holds it for.
constexpr int kIndexAttempts = 2000;

// The most entries room is made for in advance, whatever size a folder claims.
constexpr off_t kLargestReserve = 1 << 20;

// One read takes this many bytes of events; a read that leaves room for the longest event has
// emptied the queue.
constexpr std::size_t kEventBuffer = 16 * 1024;
constexpr std::size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;

// Whether the folder open as `fd` is on a file system whose every change raises its events here.
// A network file system raises none for the changes made on other machines, and a file system
// in user space none for those made behind it: their folders are read in full at each lookup.
bool watchSeesEveryChange(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case 0x5346544eul:  // NTFS
    case 0x3153464aul:  // JFS
    case 0x2fc12fc1ul:  // ZFS
    case 0xca451a4eul:  // bcachefs
      return true;
    default:
      return false;
  }
}

// Moves a descriptor the index keeps above the standard streams: where one of them is closed,
// it stays closed for the console.
int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

// Opens the directory `path` below `root` for reading its entries, above the standard streams.
int openDirectory(int root, const char* path) {
  int fd;
  do {
    fd = ::openat(root, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return aboveStandardStreams(fd);
}

}  // namespace

std::size_t FolderIndex::IdentityHash::operator()(const Identity& id) const {
  return std::hash<uint64_t>()(static_cast<uint64_t>(id.inode) * 31 +
                               static_cast<uint64_t>(id.device));
}

FolderIndex::FolderIndex(bool codePage932) : codePage932_(codePage932) {}

std::unique_lock<std::mutex> FolderIndex::take() {
  // Workers making new tables in one folder take the index once a table, for a microsecond or
  // two. One that waits for it asleep gives its processor away, and on a busy machine gets it
  // back only after another program's time slice, a thousand times longer: so it tries again
  // for a while before it sleeps.
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  for (int attempt = 0; !lock.owns_lock() && attempt < kIndexAttempts; ++attempt) {
    lock.try_lock();
  }
  if (!lock.owns_lock()) lock.lock();
  return lock;
}

FolderIndex::~FolderIndex() {
  if (notifyFd_ >= 0) ::close(notifyFd_);
}

bool FolderIndex::lookAtFolder(int root, const char* path, const struct stat* given,
                               struct stat& status, const Folder*& known) {
  // Which folder the path names now; then every change queued until this moment is applied.
  // A folder removed before the stat has its removal queued, so an inode number used again is
  // never taken for the folder that had it.
  if (given != nullptr) {
    status = *given;
  } else if (fstatat(root, path, &status, 0) != 0) {
    return false;
  }
  drainEvents();
  auto found = folders_.find(Identity{status.st_dev, status.st_ino});
  if (found == folders_.end()) {
    known = nullptr;
    return true;
  }
  found->second.lastUse = ++lookups_;
  known = &found->second;
  return true;
}

std::optional<std::string> FolderIndex::caseVariantIn(int root, const std::string& directory,
                                                      const std::string& name,
                                                      const struct stat* directoryStatus) {
  std::unique_lock<std::mutex> lock = take();
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat status;
  const Folder* known = nullptr;
  if (!lookAtFolder(root, path, directoryStatus, status, known)) return std::nullopt;
  if (known != nullptr) return known->names.firstVariantOf(name);
  return variantInUnknown(root, path, Identity{status.st_dev, status.st_ino}, status, name);
}

std::optional<std::string> FolderIndex::entryNameIn(int root, const std::string& directory,
                                                    const std::string& name,
                                                    const struct stat* directoryStatus) {
  std::unique_lock<std::mutex> lock = take();
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat status;
  const Folder* known = nullptr;
  if (!lookAtFolder(root, path, directoryStatus, status, known)) return std::nullopt;
  if (known != nullptr) {
    if (known->names.contains(name)) return name;
    return known->names.firstVariantOf(name);
  }
  // Only a missing entry is looked for under another case; any other failure is the open's.
  std::string entry = directory.empty() ? name : directory + '/' + name;
  struct stat entryStatus;
  if (fstatat(root, entry.c_str(), &entryStatus, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    return name;
  }
  return variantInUnknown(root, path, Identity{status.st_dev, status.st_ino}, status, name);
}

std::optional<std::optional<std::string>> FolderIndex::learntEntryNameIn(
    int root, const std::string& name, const struct stat& directoryStatus) {
  std::unique_lock<std::mutex> lock = take();
  struct stat status;
  const Folder* known = nullptr;
  if (!lookAtFolder(root, ".", &directoryStatus, status, known) || known == nullptr) {
    return std::nullopt;
  }
  if (known->names.contains(name)) return std::optional<std::string>(name);
  return known->names.firstVariantOf(name);
}

std::optional<std::string> FolderIndex::variantInUnknown(int root, const char* path,
                                                         const Identity& identity,
                                                         const struct stat& status,
                                                         const std::string& name) {
  int fd = openDirectory(root, path);
  if (fd < 0) return std::nullopt;
  // A small folder is learnt at its second lookup; a large one at once, since reading it twice
  // would cost more than learning it.
  bool large = status.st_size >= kLargeFolderBytes;
  if (!lookedUpBefore(identity) && !large) return readAndFind(fd, name);
  Folder* folder = learn(fd);
  if (folder == nullptr) return readAndFind(fd, name);
  // The folder's size says roughly how many entries it holds (some 20 to 40 bytes each).
  std::size_t expected = static_cast<std::size_t>(
      std::min<off_t>(std::max<off_t>(status.st_size, 0) / 32, kLargestReserve));
  if (!readInto(fd, folder->names, expected)) {
    // Unreadable after all, or too large to hold: read as without an index.
    inotify_rm_watch(notifyFd_, folder->watch);
    forget(folder->watch);
    fd = openDirectory(root, path);
    return fd >= 0 ? readAndFind(fd, name) : std::nullopt;
  }
  return folder->names.firstVariantOf(name);
}

std::optional<std::string> FolderIndex::readAndFind(int fd, const std::string& name) {
  ++fullReads_;
  std::optional<std::string> first;
  // A read that fails part way answers from what it has seen, as the open that follows will
  // meet the same trouble.
  readFolderEntries(fd, [&](std::span<const std::string_view> piece) {
    for (std::string_view candidate : piece) {
      if (equalIgnoringAsciiCase(candidate, name, codePage932_) && (!first || candidate < *first)) {
        first = std::string(candidate);
      }
    }
    return true;
  });
  return first;
}

bool FolderIndex::readInto(int fd, FoldedNameSet& names, std::size_t expected) {
  ++fullReads_;
  names.clear();
  names.reserve(expected);
  // Only a whole read is knowledge.
  return readFolderEntries(
      fd, [&](std::span<const std::string_view> piece) { return names.insertAll(piece); });
}

FolderIndex::Folder* FolderIndex::learn(int fd) {
  // The folder is the one open as `fd`, whatever its path names by now. The watch is set before
  // the folder is read: a change during the read is in the queue, and applying it again finds
  // the names as they are.
  struct stat status;
  if (!watchSeesEveryChange(fd)) return nullptr;
  int notify = notifyDescriptor();
  if (notify < 0 || fstat(fd, &status) != 0) return nullptr;
  // Room is made first, so that no more than the bound are watched at any moment.
  letGoOfTheOldest(kMostLearntFolders - 1);
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int watch = inotify_add_watch(notify, self.c_str(), kWatchedEvents);
  if (watch < 0) return nullptr;
  Identity identity{status.st_dev, status.st_ino};
  // A watch of the same folder under an identity now forgotten is taken over.
  if (auto old = watched_.find(watch); old != watched_.end() && !(old->second == identity)) {
    folders_.erase(old->second);
  }
  watched_[watch] = identity;
  Folder& folder =
      folders_.try_emplace(identity, Folder{watch, FoldedNameSet(codePage932_)}).first->second;
  folder.watch = watch;
  folder.lastUse = ++lookups_;
  return &folder;
}

int FolderIndex::notifyDescriptor() {
  if (notifyFd_ < 0 && !notifyFailed_) {
    notifyFd_ = aboveStandardStreams(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    notifyFailed_ = notifyFd_ < 0;
  }
  return notifyFd_;
}

void FolderIndex::drainEvents() {
  if (notifyFd_ < 0) return;
  alignas(inotify_event) char buffer[kEventBuffer];
  for (;;) {
    ssize_t n = ::read(notifyFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EAGAIN: nothing is queued. Any other failure leaves the queue unreadable, so nothing
      // learnt can be trusted any more: every folder is read afresh from now on.
      if (n == 0 || errno != EAGAIN) {
        ::close(notifyFd_);
        notifyFd_ = -1;
        notifyFailed_ = true;
        folders_.clear();
        watched_.clear();
      }
      return;
    }
    for (ssize_t offset = 0; offset < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // The name is padded with NUL bytes to the event's length.
      std::string_view eventName(event->name,
                                 event->len > 0 ? strnlen(event->name, event->len) : 0);
      apply(event->wd, event->mask, eventName);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (static_cast<std::size_t>(n) <= sizeof buffer - kLongestEvent) return;
  }
}

void FolderIndex::apply(int watch, uint32_t mask, std::string_view name) {
  if (mask & IN_Q_OVERFLOW) {
    // Events are lost, perhaps a folder's removal among them: every folder is forgotten with its
    // watch, and learnt afresh (watched, then read) at its next lookup.
    for (const auto& [watch, identity] : watched_) inotify_rm_watch(notifyFd_, watch);
    folders_.clear();
    watched_.clear();
    return;
  }
  auto watchedFolder = watched_.find(watch);
  if (watchedFolder == watched_.end()) return;
  if (mask & IN_IGNORED) {
    // The folder is gone (or its file system): the watch has been removed by the kernel.
    forget(watch);
    return;
  }
  FoldedNameSet& names = folders_.at(watchedFolder->second).names;
  if (mask & (IN_CREATE | IN_MOVED_TO)) {
    // A folder whose names no longer fit is read in full at each lookup from now on.
    if (!names.insert(name)) {
      inotify_rm_watch(notifyFd_, watch);
      forget(watch);
    }
  } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
    names.erase(name);
  }
  // IN_DELETE_SELF is followed by IN_IGNORED; a folder moved elsewhere keeps its names, and its
  // old path, naming another folder or none, finds it no more.
}

void FolderIndex::letGoOfTheOldest(std::size_t keep) {
  while (folders_.size() > keep) {
    auto oldest = std::min_element(
        folders_.begin(), folders_.end(),
        [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    // The watch's queued events, and the IN_IGNORED its removal queues, find no folder any more.
    int watch = oldest->second.watch;
    inotify_rm_watch(notifyFd_, watch);
    watched_.erase(watch);
    folders_.erase(oldest);
  }
}

bool FolderIndex::lookedUpBefore(const Identity& identity) {
  if (readOnce_.contains(identity)) return true;
  if (readOrder_.size() < kMostFoldersReadOnce) {
    readOrder_.push_back(identity);
  } else {
    // A folder forgotten here is only read in full once more before it is learnt.
    readOnce_.erase(readOrder_[oldestRead_]);
    readOrder_[oldestRead_] = identity;
    oldestRead_ = (oldestRead_ + 1) % kMostFoldersReadOnce;
  }
  readOnce_.insert(identity);
  return false;
}

void FolderIndex::forget(int watch) {
  auto watchedFolder = watched_.find(watch);
  if (watchedFolder == watched_.end()) return;
  folders_.erase(watchedFolder->second);
  watched_.erase(watchedFolder);
}

}  // namespace ari2xls
