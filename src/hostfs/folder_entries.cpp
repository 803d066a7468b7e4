#include "hostfs/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ari2xls {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// The smallest entry getdents64 returns: its fixed part and a name of one byte with its NUL.
constexpr std::size_t kSmallestEntry = 24;
// The names handed to `visit` at a time from names read ahead.
constexpr std::size_t kNamesAPiece = kBufferSize / kSmallestEntry;

// The read position of the middle hash in an indexed ext4 folder read by a 64-bit process: the
// major hash 0x80000000 halved in the upper 32 bits, the minor hash 0 below.
constexpr uint64_t kMiddlePosition = uint64_t{0x80000000 >> 1} << 32;
// Past every position.
constexpr uint64_t kNoLimit = UINT64_MAX;

// Whether `fd` is an indexed ext4 folder, whose read positions are the hashes of its names.
bool isIndexedExt4(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0 || system.f_type != EXT4_SUPER_MAGIC) return false;
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
}

// Reads the entries of `fd` from where it stands, a piece at a time, and hands `take` the names
// of those whose own position lies below `limit`, stopping at the first that does not. An
// entry's own position is the previous entry's d_off, `first` for the first. With `rising`, the
// positions must not fall. False for a failed read, positions that fall, or `take` saying false.
template <typename Take>
bool readPieces(int fd, uint64_t first, uint64_t limit, bool rising, Take take) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
  std::unique_ptr<std::string_view[]> names(new (std::nothrow) std::string_view[kNamesAPiece]);
  if (buffer == nullptr || names == nullptr) return false;
  uint64_t position = first;
  for (;;) {
    ssize_t n = getdents64(fd, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    std::size_t count = 0;
    bool limitReached = false;
    for (ssize_t offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      if (position >= limit) {
        limitReached = true;
        break;
      }
      uint64_t next = static_cast<uint64_t>(entry->d_off);
      if (rising && next < position) return false;
      names[count++] = std::string_view(entry->d_name);
      position = next;
      offset += entry->d_reclen;
    }
    if (!take(std::span<const std::string_view>(names.get(), count))) return false;
    if (limitReached) return true;
  }
}

// The names of one half, read ahead: each followed by a NUL.
struct HalfRead {
  std::string names;
  bool whole = false;
};

// Reads the entries of `fd` from where it stands into `half`.
void readHalf(int fd, uint64_t first, uint64_t limit, HalfRead& half) {
  try {
    half.whole = readPieces(fd, first, limit, true, [&](std::span<const std::string_view> piece) {
      for (std::string_view name : piece) {
        half.names.append(name);
        half.names.push_back('\0');
      }
      return true;
    });
  } catch (...) {
    // No room for the names: this half cannot be had, and the folder is read in one go.
    half.whole = false;
  }
}

// Hands the names read ahead to `visit`, a piece at a time.
bool visitHalf(const HalfRead& half, const FolderEntriesVisit& visit) {
  std::vector<std::string_view> piece;
  piece.reserve(kNamesAPiece);
  for (std::size_t at = 0; at < half.names.size();) {
    std::size_t end = half.names.find('\0', at);
    piece.emplace_back(half.names.data() + at, end - at);
    at = end + 1;
    if (piece.size() == kNamesAPiece || at == half.names.size()) {
      if (!visit(piece)) return false;
      piece.clear();
    }
  }
  return true;
}

// Reads the folder open as `fd` in two halves at once: the names below the middle hash here,
// each piece visited as it comes, the others on a thread of its own, visited after them.
// nullopt where the folder cannot be read so after all; names may have been visited then.
std::optional<bool> readInHalves(int fd, const FolderEntriesVisit& visit) {
  int high;
  do {
    high = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (high < 0 && errno == EINTR);
  if (high < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeHigh{high};
  if (lseek(high, static_cast<off_t>(kMiddlePosition), SEEK_SET) !=
      static_cast<off_t>(kMiddlePosition)) {
    return std::nullopt;
  }
  HalfRead upper;
  std::thread reader;
  try {
    reader = std::thread([&] { readHalf(high, kMiddlePosition, kNoLimit, upper); });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  bool stopped = false;
  bool lowWhole = readPieces(fd, 0, kMiddlePosition, true, [&](auto piece) {
    stopped = !visit(piece);
    return !stopped;
  });
  reader.join();
  if (stopped) return false;
  if (!lowWhole || !upper.whole) return std::nullopt;
  return visitHalf(upper, visit);
}

}  // namespace

FolderEntriesRead readFolderEntries(int fd, bool inHalves, const FolderEntriesVisit& visit) {
  FolderEntriesRead read;
  if (inHalves && isIndexedExt4(fd)) {
    if (std::optional<bool> whole = readInHalves(fd, visit)) {
      ::close(fd);
      read.whole = *whole;
      read.inHalves = true;
      return read;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return read;
    }
  }
  read.whole = readPieces(fd, 0, kNoLimit, false, visit);
  ::close(fd);
  return read;
}

}  // namespace ari2xls
