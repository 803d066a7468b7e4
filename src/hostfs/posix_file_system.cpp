#include "hostfs/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <utility>

#include "hostfs/dos_path.h"
#include "hostfs/entry_lookup.h"
#include "hostfs/errno_refusal.h"

namespace ari2xls {
namespace {

OpenResult refused(OpenRefusal refusal, int error = 0) {
  OpenResult result;
  result.refusal = refusal;
  result.systemError = static_cast<uint32_t>(error);
  return result;
}

// The components of d:\data\map\ after the drive.
constexpr std::array<std::string_view, 2> kDataDirectoryComponents = {"data", "map"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Whether `path` names d:\data\map\ or something in it; DOS names ignore the letter case.
bool isInDataDirectory(const DosPath& path) {
  if ((path.drive != 'd' && path.drive != 'D') ||
      path.components.size() < kDataDirectoryComponents.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kDataDirectoryComponents.size(); ++i) {
    if (!equalsIgnoringAsciiCase(path.components[i], kDataDirectoryComponents[i])) return false;
  }
  return true;
}

// Closes `fd` of an open that is refused after all.
OpenResult releaseAndRefuse(int fd, OpenRefusal refusal, int error = 0) {
  ::close(fd);
  return refused(refusal, error);
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives, std::string_view hostCodeset)
    : drives_(std::move(drives)), charset_(hostCodeset) {}

std::string PosixFileSystem::fullPathName(std::string_view name) { return dosFullPathName(name); }

OpenRefusal PosixFileSystem::hostPathOf(std::string_view fullName, std::string& hostPath) {
  DosPath path;
  if (OpenRefusal refusal = parseDosPath(fullName, path); refusal != OpenRefusal::kNone) {
    return refusal;
  }
  std::optional<std::string> root = drives_.directoryOf(path.drive);
  std::size_t first = 0;
  if (isInDataDirectory(path) && drives_.dataDirectory()) {
    root = drives_.dataDirectory();
    first = kDataDirectoryComponents.size();
  }
  if (!root) return OpenRefusal::kInvalidDrive;
  hostPath = std::move(*root);
  for (const std::string& component : std::span(path.components).subspan(first)) {
    std::optional<std::string> name = charset_.toHost(component);
    if (!name) return OpenRefusal::kInvalidName;
    // Names that pass unchanged are code page 932 bytes on the host too.
    hostPath = joinHostPath(hostPath, entryNameIn(hostPath, *name, charset_.passesUnchanged()));
  }
  // A trailing separator makes the host see a directory: a file of that name is not found.
  if (path.endsWithSeparator && !path.components.empty()) hostPath += '/';
  return OpenRefusal::kNone;
}

OpenResult PosixFileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess access) {
  std::string hostPath;
  if (OpenRefusal refusal = hostPathOf(fullName, hostPath); refusal != OpenRefusal::kNone) {
    return refused(refusal);
  }
  bool readWrite = access == OpenAccess::kReadWrite;
  int flags = O_CLOEXEC | (readWrite ? O_RDWR : O_RDONLY);
  if (mode == OpenMode::kCreateIfMissing) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusalOfErrno(errno);

  // Linux opens a directory for reading; to the program a directory is never a file.
  struct stat status;
  if (fstat(fd, &status) != 0) return releaseAndRefuse(fd, OpenRefusal::kOther, errno);
  if (S_ISDIR(status.st_mode)) return releaseAndRefuse(fd, OpenRefusal::kAccessDenied);

  // Others may read the file while it is connected, but not write it: a writer holds a write
  // lock, a reader a read lock, on the whole file. A conflict (EAGAIN or EACCES) is an open
  // failure with the system error, never access denied, which would start the read-only retry.
  // Only regular files are shared this way: a lock on a device such as /dev/full would be held
  // system-wide and refuse every other process that writes to it.
  if (!S_ISREG(status.st_mode)) {
    OpenResult result;
    result.handle = fd;
    return result;
  }
  struct flock lock = {};
  lock.l_type = readWrite ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    return releaseAndRefuse(fd, OpenRefusal::kOther, errno);
  }
  OpenResult result;
  result.handle = fd;
  return result;
}

long PosixFileSystem::read(int handle, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -static_cast<long>(errno) : static_cast<long>(n);
}

uint32_t PosixFileSystem::write(int handle, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(handle, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<uint32_t>(errno);
    }
    // A write that takes nothing would be retried for ever.
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

uint32_t PosixFileSystem::truncateAtPosition(int handle) {
  off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0) return static_cast<uint32_t>(errno);
  int status;
  do {
    status = ftruncate(handle, position);
  } while (status != 0 && errno == EINTR);
  return status != 0 ? static_cast<uint32_t>(errno) : 0;
}

std::string PosixFileSystem::hostPath(std::string_view fullName) {
  std::string path;
  if (hostPathOf(fullName, path) != OpenRefusal::kNone) return {};
  return path;
}

void PosixFileSystem::setDataDirectory(std::string directory) {
  drives_.setDataDirectory(std::move(directory));
}

std::optional<int64_t> PosixFileSystem::modificationTime(std::string_view fullName) {
  std::string path;
  struct stat status;
  if (hostPathOf(fullName, path) != OpenRefusal::kNone || ::stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

uint32_t PosixFileSystem::close(int handle) {
  // The descriptor is released even when close reports an error, so it is never retried.
  return ::close(handle) != 0 ? static_cast<uint32_t>(errno) : 0;
}

}  // namespace ari2xls
