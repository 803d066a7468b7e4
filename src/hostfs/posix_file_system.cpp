#include "hostfs/posix_file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "charset/code_page_932.h"
#include "hostfs/dos_path.h"
#include "hostfs/errno_refusal.h"
#include "hostfs/posix_entry_lookup.h"

namespace ari2xls {
namespace {

OpenResult refused(OpenRefusal refusal, int error = 0) {
  OpenResult result;
  result.refusal = refusal;
  result.systemError = static_cast<uint32_t>(error);
  return result;
}

// The refusal of an open that failed with `error`, the error code kept for the diagnostic.
OpenResult refusedWithErrno(int error) {
  OpenResult result = refusalOfErrno(error);
  result.systemError = static_cast<uint32_t>(error);
  return result;
}

// Closes `fd` of an open that is refused after all.
OpenResult releaseAndRefuse(int fd, OpenRefusal refusal, int error = 0) {
  ::close(fd);
  return refused(refusal, error);
}

// Directories and devices are never data files: Linux opens a directory for reading, and
// opening a device may act on it (a tape rewinds, a line waits for its carrier) while reading
// one may never end.
bool isNeverOpened(mode_t mode) { return S_ISDIR(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

// Whether `a` and `b` are the status of one file.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The host path of the directory open as `fd`: `mapped`, the path it was opened by, while that
// still names it; else the path the system knows it by now (it was renamed, and another folder
// may have taken its name); empty where it has none, having been removed.
std::string currentPathOf(int fd, const std::string& mapped) {
  struct stat opened, named;
  if (fstat(fd, &opened) != 0) return {};
  if (stat(mapped.c_str(), &named) == 0 && sameFile(opened, named)) return mapped;
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  // A removed folder's link text is its old path with a note after it, which names no folder
  // or another one.
  if (path.front() != '/' || stat(path.c_str(), &named) != 0 || !sameFile(opened, named)) {
    return {};
  }
  return path;
}

// Clears O_NONBLOCK, with which an open of a FIFO does not wait for a writer: reading then
// waits for the bytes of a writer that is there, and ends where no writer is left.
int clearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// The longest pause between two tries of a lock another program holds.
constexpr std::chrono::milliseconds kLongestLockPause{50};

// Takes a lock of `type` (F_RDLCK or F_WRLCK) on the whole of `fd`: 0 or errno. A conflicting
// lock of another program (EAGAIN or EACCES) is tried again for up to `wait`, after pauses that
// double from 1 ms, so that a holder that is done soon is waited for and one that stays is not.
int takeSharingLock(int fd, short type, std::chrono::milliseconds wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EACCES) return error;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return error;
    std::this_thread::sleep_for(std::min(pause, deadline - now));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestLockPause);
  }
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives, std::string_view hostCodeset,
                                 BeneathResolution resolution)
    : ownDrives_(std::make_unique<PosixDrives>(std::move(drives), hostCodeset, resolution)),
      shared_(*ownDrives_),
      roots_(shared_.drives()),
      charset_(shared_.hostCodeset()),
      resolution_(shared_.resolution()) {}

PosixFileSystem::PosixFileSystem(PosixDrives& shared)
    : shared_(shared),
      roots_(shared.drives()),
      charset_(shared.hostCodeset()),
      resolution_(shared.resolution()) {}

PosixFileSystem::~PosixFileSystem() { dropReopened(); }

std::string PosixFileSystem::fullPathName(std::string_view name) { return dosFullPathName(name); }

void PosixFileSystem::startDataSet(const DataSetPlace& place) {
  // The folders names resolve beneath are opened afresh for each data set: one renamed away or
  // removed since the last data set, with another put in its place, is never used again.
  place_ = place;
  roots_.startDataSet(place.dataDirectory, place.outputDirectory);
  // The kept names hold descriptors of the roots just closed and the last place's exact entry.
  keptCount_ = 0;
  lastLook_ = Look{};
  dropReopened();
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.clear();
}

OpenResult PosixFileSystem::hostNameOf(std::string_view fullName, const HostName*& name,
                                       bool* kept) {
  fullName = fullName.substr(0, fullName.find('\0'));
  if (kept != nullptr) *kept = false;
  for (std::size_t i = 0; i < keptCount_; ++i) {
    const KeptName& entry = keptNames_[i];
    if (entry.fullName == fullName) {
      name = &entry.name;
      if (kept != nullptr) *kept = true;
      return {};
    }
  }
  // A data set uses a few names; a caller that uses more finds the first ones converted again.
  // The names of the last data set leave their room to this one's, which converts into it.
  if (keptNames_.size() < kKeptNames) keptNames_.resize(kKeptNames);
  if (keptCount_ == kKeptNames) keptCount_ = 0;
  KeptName& slot = keptNames_[keptCount_];
  const bool output = isOutputName(fullName);
  OpenResult result;
  // The name the room held before differs from this one in its last component only, mostly:
  // it is the file of the same kind of the data set before.
  if (!convertAgain(fullName, output, slot)) {
    // As a new name, with the storage of the one before.
    slot.name.root = -1;
    slot.name.rootIdentified = false;
    slot.name.hostDirectory.clear();
    slot.name.components.clear();
    slot.name.endsWithSeparator = false;
    slot.name.exact = false;
    slot.name.path.clear();
    slot.lastComponent = std::string::npos;
    result = convertBeside(fullName, output, slot.name, slot.lastComponent)
                 ? OpenResult{}
                 : convertName(fullName, slot.name, slot.lastComponent);
  }
  if (result.refusal != OpenRefusal::kNone) {
    // A root that cannot be opened now is tried again at the next use: such a name is not kept.
    unkept_ = std::move(slot.name);
    slot.name = HostName{};
    slot.fullName.clear();
    slot.lastComponent = std::string::npos;
    name = &unkept_;
    return result;
  }
  slot.fullName.assign(fullName);
  slot.output = output;
  slot.opened = false;
  slot.looked = false;
  ++keptCount_;
  name = &slot.name;
  return result;
}

bool PosixFileSystem::isOutputName(std::string_view fullName) const {
  return place_.outputDirectory && std::find(place_.outputNames.begin(), place_.outputNames.end(),
                                             fullName) != place_.outputNames.end();
}

OpenResult PosixFileSystem::convertName(std::string_view fullName, HostName& name,
                                        std::size_t& lastComponent) {
  DosPath path;
  if (OpenRefusal refusal = parseDosPath(fullName, path); refusal != OpenRefusal::kNone) {
    return refused(refusal);
  }
  // The data set's outputs lie in its output directory, where it has one: there, and beneath
  // it, they are found, made and replaced.
  ResolutionRoot root;
  const std::string_view bare = fullName.substr(0, fullName.find('\0'));
  OpenResult rooted =
      isOutputName(bare) ? roots_.outputRootOf(path, root) : roots_.rootOf(path, root);
  if (rooted.refusal == OpenRefusal::kInvalidDrive) return rooted;
  name.root = root.directory;
  name.rootDevice = root.device;
  name.rootInode = root.inode;
  name.rootIdentified = root.identified;
  name.rootChoice = root.choice;
  name.hostDirectory = std::move(root.hostDirectory);
  for (std::size_t i = root.firstComponent; i < path.components.size(); ++i) {
    std::optional<std::string> host = charset_.toHost(path.components[i]);
    if (!host) return refused(OpenRefusal::kInvalidName);
    name.components.push_back(std::move(*host));
  }
  name.endsWithSeparator = path.endsWithSeparator;
  finishName(bare, name);
  // A name beside this one has the same root where the components that choose it are all
  // before its last one, and that one is below the root.
  if (!path.endsWithSeparator && path.components.size() > ResolutionRoots::kDecidingComponents &&
      root.firstComponent < path.components.size()) {
    lastComponent = bare.size() - path.components.back().size();
  }
  // A root that cannot be opened is the refusal of every name below it.
  return rooted;
}

std::optional<std::string> PosixFileSystem::plainComponentToHost(std::string_view last) {
  // One component, read from the start of a character as the whole name is. An ASCII byte is
  // a character of its own (no lead byte is below 0x80), and nothing else is ever refused.
  for (std::size_t i = 0; i < last.size();) {
    const auto c = static_cast<unsigned char>(last[i]);
    if (c < 0x80) {
      if (c == '\\' || isForbiddenInName(c)) return std::nullopt;
      ++i;
    } else {
      i += cp932CharacterLength(last, i);
    }
  }
  return charset_.toHost(last);
}

bool PosixFileSystem::convertAgain(std::string_view fullName, bool output, KeptName& entry) {
  if (entry.lastComponent == std::string::npos || entry.output != output ||
      fullName.size() <= entry.lastComponent ||
      fullName.substr(0, entry.lastComponent) !=
          std::string_view(entry.fullName).substr(0, entry.lastComponent)) {
    return false;
  }
  std::optional<std::string> host = plainComponentToHost(fullName.substr(entry.lastComponent));
  if (!host) return false;
  HostName& name = entry.name;
  ResolutionRoot root;
  root.hostDirectory = std::move(name.hostDirectory);
  std::optional<OpenResult> rooted = roots_.rootAgain(name.rootChoice, root);
  name.hostDirectory = std::move(root.hostDirectory);
  // A root that cannot be opened is left to convertName() to report.
  if (!rooted || rooted->refusal != OpenRefusal::kNone) return false;
  name.root = root.directory;
  name.rootDevice = root.device;
  name.rootInode = root.inode;
  name.rootIdentified = root.identified;
  // Only the last component of the path changes: the rest of it stays as it was joined.
  const std::size_t directoryLength = name.path.size() - name.components.back().size();
  name.components.back() = std::move(*host);
  name.exact = false;
  applyExactEntry(fullName, name);
  name.path.resize(directoryLength);
  name.path.append(name.components.back());
  return true;
}

bool PosixFileSystem::convertBeside(std::string_view fullName, bool output, HostName& name,
                                    std::size_t& lastComponent) {
  for (std::size_t i = 0; i < keptCount_; ++i) {
    const KeptName& kept = keptNames_[i];
    if (kept.lastComponent == std::string::npos || kept.output != output ||
        fullName.size() <= kept.lastComponent ||
        fullName.substr(0, kept.lastComponent) !=
            std::string_view(kept.fullName).substr(0, kept.lastComponent)) {
      continue;
    }
    std::optional<std::string> host = plainComponentToHost(fullName.substr(kept.lastComponent));
    if (!host) return false;
    name.root = kept.name.root;
    name.rootDevice = kept.name.rootDevice;
    name.rootInode = kept.name.rootInode;
    name.rootIdentified = kept.name.rootIdentified;
    name.rootChoice = kept.name.rootChoice;
    name.hostDirectory = kept.name.hostDirectory;
    name.components = kept.name.components;
    name.components.back() = std::move(*host);
    name.endsWithSeparator = false;
    name.exact = false;
    finishName(fullName, name);
    lastComponent = kept.lastComponent;
    return true;
  }
  return false;
}

void PosixFileSystem::applyExactEntry(std::string_view fullName, HostName& name) const {
  if (!place_.exactName.empty() && !name.endsWithSeparator && !name.components.empty() &&
      fullName == place_.exactName) {
    name.components.back() = place_.exactEntry;
    name.exact = true;
  }
}

void PosixFileSystem::finishName(std::string_view fullName, HostName& name) const {
  applyExactEntry(fullName, name);
  joinComponents(name.components, name.path);
  // A trailing separator makes the host see a directory: a file of that name is not found.
  if (name.endsWithSeparator && !name.components.empty()) name.path += '/';
}

int PosixFileSystem::statFindingCase(const HostName& name, struct stat& status, std::string& found,
                                     bool creating) {
  if (!creating) return lookFindingCase(name, status, found, false);
  // The files a batch makes in a folder are all there already or all new, mostly: the last one
  // of its kind says which way the next is looked at. Each data set converts its names in the
  // same order, so a name's kind is the place it is kept in (a companion file there in every data
  // set and a table new in every one keep apart).
  KeptName* entry = keptEntryOf(&name);
  bool* madeWasMissing =
      entry == nullptr ? &unkeptMadeWasMissing_
                       : &madeWasMissing_[static_cast<std::size_t>(entry - keptNames_.data())];
  int result = lookFindingCase(name, status, found, *madeWasMissing);
  *madeWasMissing = result == ENOENT && found.empty();
  return result;
}

int PosixFileSystem::lookFindingCase(const HostName& name, struct stat& status, std::string& found,
                                     bool likelyMissing) {
  found.clear();
  // A file likely to be missing, in a folder the index knows: the index says whether it
  // is there, in any letter case, with no lookup of the name. A lookup of a name the folder does
  // not hold waits for the kernel's lock of the folder, which every create there holds, so a
  // file about to be made would take that lock twice. (For a file that is there, the lookup of
  // its exact name takes no lock and answers at once.)
  if (likelyMissing && !name.exact && !name.components.empty() && !name.endsWithSeparator) {
    // The folder it would be in: the root, known since it was opened, or the exact path of the
    // components before the file's, as an open would walk it.
    const std::string& entry = name.components.back();
    const std::size_t folderLength =
        name.components.size() == 1 ? 0 : name.path.size() - entry.size() - 1;
    struct stat folder {};
    bool folderKnown = false;
    if (folderLength == 0 && name.rootIdentified) {
      folder.st_dev = name.rootDevice;
      folder.st_ino = name.rootInode;
      folderKnown = true;
    } else {
      const std::string folderPath = folderLength == 0 ? "." : name.path.substr(0, folderLength);
      folderKnown = fstatat(name.root, folderPath.c_str(), &folder, 0) == 0;
    }
    if (folderKnown) {
      if (std::optional<std::optional<std::string>> known =
              shared_.folders().learntEntryNameIn(name.root, entry, folder)) {
        if (!*known) return ENOENT;
        if (**known != entry) {
          found = folderLength == 0 ? std::move(**known)
                                    : name.path.substr(0, folderLength + 1) + **known;
        }
        const std::string& path = found.empty() ? name.path : found;
        return fstatat(name.root, path.c_str(), &status, 0) == 0 ? 0 : errno;
      }
    }
  }
  // The exact name is tried first: in the common case it is there and no directory is read.
  if (fstatat(name.root, name.path.c_str(), &status, 0) == 0) return 0;
  if (errno != ENOENT || name.exact) return errno;
  std::string other = pathIgnoringCase(name.root, name.components, shared_.folders());
  if (name.endsWithSeparator && !name.components.empty()) other += '/';
  if (other == name.path) return ENOENT;
  found = std::move(other);
  return fstatat(name.root, found.c_str(), &status, 0) == 0 ? 0 : errno;
}

PosixFileSystem::KeptName* PosixFileSystem::keptEntryOf(const HostName* name) {
  for (std::size_t i = 0; i < keptCount_; ++i) {
    if (&keptNames_[i].name == name) return &keptNames_[i];
  }
  return nullptr;
}

bool PosixFileSystem::reopenInput(const KeptName& entry) {
  // The file is opened for reading only, which is what its retry needs, and without waiting,
  // should a FIFO have taken the name meanwhile (on a regular file the flag changes no read).
  // A file another program holds a lease on, or any trouble, is left to the open as ever.
  const std::string& path = entry.openedFound.empty() ? entry.name.path : entry.openedFound;
  int fd;
  do {
    fd = ::openat(entry.name.root, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      !sameFile(status, entry.openedStatus)) {
    ::close(fd);
    return false;
  }
  reopened_ = Reopened{&entry.name, fd, status};
  return true;
}

void PosixFileSystem::dropReopened() {
  if (reopened_.fd >= 0) ::close(reopened_.fd);
  reopened_ = Reopened{};
}

bool PosixFileSystem::isInput(const struct stat& status) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(inputs_.begin(), inputs_.end(), std::pair(status.st_dev, status.st_ino)) !=
         inputs_.end();
}

// Called with mutex_ held.
PosixFileSystem::OpenFile* PosixFileSystem::openFile(int handle) {
  if (handle < 0) return nullptr;
  auto it = std::find_if(openFiles_.begin(), openFiles_.end(),
                         [handle](const OpenFile& file) { return file.fd == handle; });
  return it == openFiles_.end() ? nullptr : &*it;
}

OpenResult PosixFileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess access) {
  // The look of an open for reading and writing stands only for the retry that follows it.
  Look last = std::exchange(lastLook_, Look{});
  Reopened reopened = std::exchange(reopened_, Reopened{});
  const HostName* name = nullptr;
  bool kept = false;
  OpenResult named = hostNameOf(fullName, name, &kept);
  bool readWrite = access == OpenAccess::kReadWrite;
  // The read-only retry of an open for writing that reopened an input takes its descriptor.
  if (reopened.fd >= 0) {
    if (named.refusal == OpenRefusal::kNone && !readWrite && kept && reopened.name == name) {
      if (int error = takeSharingLock(reopened.fd, F_RDLCK, shared_.sharingWait()); error != 0) {
        return releaseAndRefuse(reopened.fd, OpenRefusal::kOther, error);
      }
      return addOpenFile(reopened.fd, &reopened.status);
    }
    ::close(reopened.fd);
  }
  if (named.refusal != OpenRefusal::kNone) return named;
  KeptName* entry = keptEntryOf(name);

  // A name whose last open in this data set reached a file the data set has read since is
  // refused for writing: the input is opened for reading only at once, and its descriptor says
  // whether the name still leads there, without a look at the name before. (The second reading
  // of a data set's file.)
  if (readWrite && entry != nullptr && entry->opened && isInput(entry->openedStatus) &&
      reopenInput(*entry)) {
    return refused(OpenRefusal::kAccessDenied);
  }

  // What the name leads to is looked at before it is opened, so that nothing but a regular file
  // is ever opened for writing and no device is opened at all. Where the file is missing or
  // cannot be looked at, the open says why; the descriptor is looked at again below. The
  // read-only retry of an open for writing that was refused goes by that open's look, made a
  // moment before: the name kept since then is the same one.
  struct stat status {};
  std::string found;
  bool known;
  if (!readWrite && kept && last.name == name) {
    known = last.known;
    status = last.status;
    found = std::move(last.found);
  } else if (entry != nullptr && entry->looked) {
    // A front end asked whether the file is missing a moment before: that look stands for this
    // one (a batch looks at the companion file before it converts the data set).
    known = true;
    status = entry->lookStatus;
    found = entry->lookFound;
  } else {
    known =
        statFindingCase(*name, status, found, readWrite && mode == OpenMode::kCreateIfMissing) == 0;
  }
  if (entry != nullptr) entry->looked = false;
  const std::string& path = found.empty() ? name->path : found;
  // An open for writing refused as access denied is retried for reading only at once, which goes
  // by what this open looked at last: the name before the open, the descriptor after it.
  auto denied = [&](OpenResult result) {
    if (readWrite && name != &unkept_ && result.refusal == OpenRefusal::kAccessDenied) {
      lastLook_ = Look{name, known, status, found};
    }
    return result;
  };
  if (known) {
    if (isNeverOpened(status.st_mode)) return denied(refused(OpenRefusal::kAccessDenied));
    if (readWrite && (!S_ISREG(status.st_mode) || isInput(status))) {
      return denied(refused(OpenRefusal::kAccessDenied));
    }
  }

  // A file that is not known to be regular is opened without waiting: a FIFO's open would wait
  // for a writer. (A regular file is opened as usual, so that an open waits for a lease that
  // another program holds to be given up.) A missing one that the open creates is made
  // exclusively instead, which cannot wait and needs no flag cleared afterwards; where something
  // has taken the name meanwhile (or it is a link that leads nowhere), it is opened without
  // waiting after all.
  int flags = O_CLOEXEC | O_NOCTTY;
  int fd;
  if (readWrite) {
    flags |= O_RDWR;
    fd = -EEXIST;
    if (!known && mode == OpenMode::kCreateIfMissing) {
      fd = openBeneath(name->root, path, flags | O_CREAT | O_EXCL, 0666, resolution_);
      // A file made exclusively is a new regular file: no other file, an input least of all,
      // and no link. It needs no look; its identity is taken should it ever be read.
      if (fd >= 0) {
        if (int error = takeSharingLock(fd, F_WRLCK, shared_.sharingWait()); error != 0) {
          return releaseAndRefuse(fd, OpenRefusal::kOther, error);
        }
        if (entry != nullptr) entry->opened = false;
        return addOpenFile(fd, nullptr);
      }
    }
    if (fd == -EEXIST) {
      if (!known || !S_ISREG(status.st_mode)) flags |= O_NONBLOCK;
      if (mode == OpenMode::kCreateIfMissing) flags |= O_CREAT;
      fd = openBeneath(name->root, path, flags, 0666, resolution_);
    }
    // A link that leads out of the drive's directory: it may be read, never written.
    if (fd == -EXDEV) return denied(refused(OpenRefusal::kAccessDenied));
    if (fd < 0) return denied(refusalOfErrno(-fd));
  } else {
    // Creating a file is writing it: a read-only open only opens what is there.
    flags |= O_RDONLY;
    if (!known || !S_ISREG(status.st_mode)) flags |= O_NONBLOCK;
    do {
      fd = openat(name->root, path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return refusalOfErrno(errno);
  }

  // The file may have changed between the look and the open. Where it is the file looked at,
  // the look has said already that it is no input.
  const struct stat looked = status;
  const bool knownBefore = known;
  if (fstat(fd, &status) != 0) return releaseAndRefuse(fd, OpenRefusal::kOther, errno);
  // A retry after a refusal below goes by what the descriptor is: a FIFO that took the place
  // of the file looked at is then opened without waiting for a writer.
  known = true;
  if (isNeverOpened(status.st_mode)) {
    return denied(releaseAndRefuse(fd, OpenRefusal::kAccessDenied));
  }
  if (readWrite && (!S_ISREG(status.st_mode) ||
                    ((!knownBefore || !sameFile(looked, status)) && isInput(status)))) {
    return denied(releaseAndRefuse(fd, OpenRefusal::kAccessDenied));
  }
  if ((flags & O_NONBLOCK) != 0) {
    if (int error = clearNonBlocking(fd); error != 0) {
      return releaseAndRefuse(fd, OpenRefusal::kOther, error);
    }
  }

  // Others may read the file while it is connected, but not write it: a writer holds a write
  // lock, a reader a read lock, on the whole file. A conflict (EAGAIN or EACCES) that outlasts
  // the sharing wait is an open failure with the system error, never access denied, which would
  // start the read-only retry. Only regular files are shared this way: a FIFO has no content to
  // keep.
  if (S_ISREG(status.st_mode)) {
    if (int error = takeSharingLock(fd, readWrite ? F_WRLCK : F_RDLCK, shared_.sharingWait());
        error != 0) {
      return releaseAndRefuse(fd, OpenRefusal::kOther, error);
    }
    if (entry != nullptr) {
      entry->opened = true;
      entry->openedStatus = status;
      entry->openedFound = found;
    }
  }
  return addOpenFile(fd, &status);
}

OpenResult PosixFileSystem::addOpenFile(int fd, const struct stat* status) {
  OpenFile file;
  file.fd = fd;
  if (status != nullptr) {
    file.device = status->st_dev;
    file.inode = status->st_ino;
    file.identified = true;
  }
  {
    // A closed handle's entry takes the new one: entries never move, see read().
    std::lock_guard<std::mutex> lock(mutex_);
    auto freeEntry = std::find_if(openFiles_.begin(), openFiles_.end(),
                                  [](const OpenFile& entry) { return entry.fd < 0; });
    if (freeEntry == openFiles_.end()) {
      openFiles_.push_back(file);
    } else {
      *freeEntry = file;
    }
  }
  OpenResult result;
  result.handle = fd;
  return result;
}

long PosixFileSystem::read(int handle, char* buffer, std::size_t size) {
  // The handle's entry is found once, under the lock; its position is then moved on without it.
  // Entries never move (the list is a deque, a closed handle's entry only marked free), and a
  // handle is closed by the thread that reads and writes it, or by another while that one
  // leaves it alone: the entry is the handle's until this call is done.
  OpenFile* file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file = openFile(handle);
    if (file == nullptr) return -static_cast<long>(EBADF);
    if (!file->wasRead) {
      // A file opened without a look (one just made) is looked at once, should it be read.
      if (!file->identified) {
        struct stat status;
        if (fstat(handle, &status) != 0) return -static_cast<long>(errno);
        file->device = status.st_dev;
        file->inode = status.st_ino;
        file->identified = true;
      }
      file->wasRead = true;
      inputs_.emplace_back(file->device, file->inode);
    }
  }
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -static_cast<long>(errno);
  file->position += n;
  return static_cast<long>(n);
}

uint32_t PosixFileSystem::write(int handle, const char* data, std::size_t size) {
  // As in read(): the entry is found once.
  OpenFile* file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file = openFile(handle);
    if (file == nullptr) return EBADF;
  }
  while (size > 0) {
    ssize_t n = ::write(handle, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<uint32_t>(errno);
    }
    // A write that takes nothing would be retried for ever.
    if (n == 0) return EIO;
    file->position += n;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

uint32_t PosixFileSystem::truncateAtPosition(int handle) {
  off_t position;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile* file = openFile(handle);
    if (file == nullptr) return EBADF;
    position = file->position;
  }
  int status;
  do {
    status = ftruncate(handle, position);
  } while (status != 0 && errno == EINTR);
  return status != 0 ? static_cast<uint32_t>(errno) : 0;
}

uint32_t PosixFileSystem::close(int handle) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile* file = openFile(handle);
    if (file == nullptr) return EBADF;
    file->fd = -1;
  }
  // The descriptor is released even when close reports an error, so it is never retried.
  return ::close(handle) != 0 ? static_cast<uint32_t>(errno) : 0;
}

std::string PosixFileSystem::hostPath(std::string_view fullName) {
  const HostName* name = nullptr;
  OpenResult result = hostNameOf(fullName, name);
  if (result.refusal == OpenRefusal::kInvalidName || result.refusal == OpenRefusal::kInvalidDrive) {
    return {};
  }
  // Below a root that can be opened, the name is looked up as an open would find it, in the
  // folder the open used, under the path that folder has now.
  struct stat status;
  std::string directory = name->hostDirectory;
  std::string found;
  if (name->root >= 0) {
    statFindingCase(*name, status, found);
    directory = currentPathOf(name->root, name->hostDirectory);
    if (directory.empty()) return {};
  }
  const std::string& path = found.empty() ? name->path : found;
  if (path == ".") return directory;
  if (!directory.empty() && directory.back() == '/') return directory + path;
  return directory + '/' + path;
}

std::optional<int64_t> PosixFileSystem::modificationTime(std::string_view fullName) {
  const HostName* name = nullptr;
  struct stat status;
  std::string found;
  if (hostNameOf(fullName, name).refusal != OpenRefusal::kNone ||
      statFindingCase(*name, status, found) != 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

uint32_t PosixFileSystem::setModificationTime(std::string_view fullName, int64_t nanoseconds) {
  const HostName* name = nullptr;
  if (OpenResult result = hostNameOf(fullName, name); result.refusal != OpenRefusal::kNone) {
    return result.systemError != 0 ? result.systemError : ENOENT;
  }
  struct stat status;
  std::string found;
  if (int error = statFindingCase(*name, status, found); error != 0) {
    return static_cast<uint32_t>(error);
  }
  const std::string& path = found.empty() ? name->path : found;
  // Changing a file's time changes the file: it is reached beneath the drive's directory, as a
  // write is, and only a regular file is changed. Without waiting, should a FIFO have taken the
  // file's place.
  int fd =
      openBeneath(name->root, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, resolution_);
  if (fd < 0) return static_cast<uint32_t>(-fd);
  uint32_t error = 0;
  if (fstat(fd, &status) != 0) {
    error = static_cast<uint32_t>(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else if (isInput(status)) {
    error = EACCES;
  } else {
    constexpr int64_t kPerSecond = 1000000000;
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {static_cast<time_t>(nanoseconds / kPerSecond),
                                 static_cast<long>(nanoseconds % kPerSecond)}};
    // A time before the epoch divides towards zero: the nanoseconds must not be negative.
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += kPerSecond;
      --times[1].tv_sec;
    }
    if (futimens(fd, times) != 0) error = static_cast<uint32_t>(errno);
  }
  ::close(fd);
  return error;
}

bool PosixFileSystem::isMissing(std::string_view fullName) {
  const HostName* name = nullptr;
  OpenResult result = hostNameOf(fullName, name);
  // A data directory that is not there holds no file.
  if (result.refusal == OpenRefusal::kNotFound) return true;
  if (result.refusal != OpenRefusal::kNone) return false;
  struct stat status;
  std::string found;
  const int error = statFindingCase(*name, status, found);
  // A file that is there is looked at by the open that follows, mostly, at once: this look
  // stands for that one.
  if (KeptName* entry = keptEntryOf(name); entry != nullptr && error == 0) {
    entry->looked = true;
    entry->lookStatus = status;
    entry->lookFound = std::move(found);
  }
  return error == ENOENT;
}

}  // namespace ari2xls

namespace ari2xls {
namespace {

/// Makes each hidden name of this process new, whichever context makes it.
std::atomic<unsigned> hiddenNameCount{0};

}  // namespace

OpenResult PosixFileSystem::openReplacement(std::string_view fullName) {
  const HostName* name = nullptr;
  if (OpenResult result = hostNameOf(fullName, name); result.refusal != OpenRefusal::kNone) {
    return result;
  }
  if (name->endsWithSeparator || name->components.empty()) {
    return refused(OpenRefusal::kInvalidName);
  }
  // The entry replaced is the one an open would find, in whatever letter case it stands.
  struct stat status;
  std::string found;
  statFindingCase(*name, status, found);
  const std::string& path = found.empty() ? name->path : found;
  Replacement replacement;
  std::size_t slash = path.rfind('/');
  replacement.name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The directory is resolved beneath the drive's, as every write is; the file is then made,
  // looked at and renamed through that one descriptor, so it cannot land anywhere else. The
  // final "." makes a link that names the directory one to walk through, as a directory on the
  // way to a file is.
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash) + "/.";
  int dirFd = openBeneath(name->root, directory, O_PATH | O_DIRECTORY | O_CLOEXEC, 0, resolution_);
  if (dirFd == -EXDEV) return refused(OpenRefusal::kAccessDenied);
  if (dirFd < 0) return refusedWithErrno(-dirFd);
  replacement.directoryFd = dirFd;

  // The file replaced keeps the rules of an open for writing: a directory is no file, and a
  // write-protected file is not written over (renaming would replace it all the same). A link
  // of that name is replaced itself, so whatever it leads to is never written.
  if (fstatat(dirFd, replacement.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    int error = 0;
    if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
    } else if (S_ISREG(status.st_mode) &&
               faccessat(dirFd, replacement.name.c_str(), W_OK, AT_EACCESS) != 0) {
      error = errno;
    }
    if (error != 0) {
      ::close(dirFd);
      return refusedWithErrno(error);
    }
  } else if (errno != ENOENT) {
    int error = errno;
    ::close(dirFd);
    return refusedWithErrno(error);
  }

  // A file without a name vanishes if the process ends before the commit. Such a file is named
  // through /proc, so without /proc, or where the host has no such files, a hidden name created
  // exclusively stands in.
  int fd = -1;
  int error = 0;
  if (::access("/proc/self/fd", X_OK) == 0) {
    do {
      fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) error = errno;
  }
  if (fd < 0 && (error == 0 || error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    error = static_cast<int>(nameReplacement(-1, replacement));
    if (error == 0) {
      fd = ::openat(dirFd, replacement.tempName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) error = errno;
    }
  }
  if (fd < 0 || fstat(fd, &status) != 0) {
    if (fd >= 0) {
      error = errno;
      ::close(fd);
    }
    if (!replacement.tempName.empty()) unlinkat(dirFd, replacement.tempName.c_str(), 0);
    ::close(dirFd);
    return refusedWithErrno(error);
  }
  // Written through the same handles as every data file.
  OpenResult result = addOpenFile(fd, &status);
  replacements_[fd] = std::move(replacement);
  return result;
}

uint32_t PosixFileSystem::nameReplacement(int fd, Replacement& replacement) {
  // The hidden name is the entry's own with a dot before it and the process and a count after
  // it, so that no two writers meet on it; an entry of that name is never touched.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + replacement.name + "." + std::to_string(::getpid()) + "." +
                       std::to_string(++hiddenNameCount) + ".tmp";
    int status;
    if (fd < 0) {
      status = ::openat(replacement.directoryFd, name.c_str(),
                        O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (status >= 0) ::close(status);
    } else {
      std::string procPath = "/proc/self/fd/" + std::to_string(fd);
      status = linkat(AT_FDCWD, procPath.c_str(), replacement.directoryFd, name.c_str(),
                      AT_SYMLINK_FOLLOW);
    }
    if (status >= 0) {
      replacement.tempName = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return static_cast<uint32_t>(errno);
  }
  return EEXIST;
}

uint32_t PosixFileSystem::commitReplacement(int handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return EBADF;
  Replacement& replacement = found->second;
  uint32_t error = 0;
  if (replacement.tempName.empty()) error = nameReplacement(handle, replacement);
  if (error == 0 && renameat(replacement.directoryFd, replacement.tempName.c_str(),
                             replacement.directoryFd, replacement.name.c_str()) != 0) {
    error = static_cast<uint32_t>(errno);
  }
  // Once renamed, the hidden name is gone: nothing is left to remove.
  if (error == 0) replacement.tempName.clear();
  dropReplacement(handle);
  return error;
}

void PosixFileSystem::abandonReplacement(int handle) { dropReplacement(handle); }

void PosixFileSystem::dropReplacement(int handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return;
  const Replacement& replacement = found->second;
  if (!replacement.tempName.empty()) {
    unlinkat(replacement.directoryFd, replacement.tempName.c_str(), 0);
  }
  ::close(replacement.directoryFd);
  replacements_.erase(found);
  close(handle);
}

uint32_t PosixFileSystem::writeReplacement(int handle, const char* data, std::size_t size) {
  return write(handle, data, size);
}

}  // namespace ari2xls
