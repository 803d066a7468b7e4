#include "hostfs/linux_folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// The read positions of an indexed ext4 folder read by a 64-bit process: the major hash halved
// in the upper 32 bits, the minor hash below. All lie below this one.
constexpr uint64_t kHashPositions = uint64_t{1} << 63;
// Past every position.
constexpr uint64_t kNoLimit = UINT64_MAX;

// Where part `k` of `parts` begins: a major hash with the minor hash 0.
uint64_t partStart(unsigned k, unsigned parts) {
  return kHashPositions / parts * k & ~uint64_t{0xFFFFFFFF};
}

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

// The names of one part, read ahead: each followed by a NUL.
struct PartRead {
  std::string names;
  bool whole = false;
};

// Reads the entries of `fd` from where it stands into `part`.
void readPart(int fd, uint64_t first, uint64_t limit, PartRead& part) {
  try {
    part.whole = readPieces(fd, first, limit, true, [&](std::span<const std::string_view> piece) {
      for (std::string_view name : piece) {
        part.names.append(name);
        part.names.push_back('\0');
      }
      return true;
    });
  } catch (...) {
    // No room for the names: this part cannot be had, and the folder is read in one go.
    part.whole = false;
  }
}

// Hands the names read ahead to `visit`, a piece at a time.
bool visitPart(const PartRead& part, const FolderEntriesVisit& visit) {
  std::vector<std::string_view> piece;
  piece.reserve(kNamesAPiece);
  for (std::size_t at = 0; at < part.names.size();) {
    std::size_t end = part.names.find('\0', at);
    piece.emplace_back(part.names.data() + at, end - at);
    at = end + 1;
    if (piece.size() == kNamesAPiece || at == part.names.size()) {
      if (!visit(piece)) return false;
      piece.clear();
    }
  }
  return true;
}

// Opens the folder open as `fd` once more, placed at `position`; -1 where it cannot be.
int openAt(int fd, uint64_t position) {
  int again;
  do {
    again = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (again < 0 && errno == EINTR);
  if (again < 0) return -1;
  if (lseek(again, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position)) {
    ::close(again);
    return -1;
  }
  return again;
}

// Reads the folder open as `fd` in `parts` ranges of hashes at once: the first here, each piece
// visited as it comes, the others on threads of their own, visited after it in turn. nullopt
// where the folder cannot be read so after all; names may have been visited then.
std::optional<bool> readInParts(int fd, unsigned parts, const FolderEntriesVisit& visit) {
  struct Part {
    int fd = -1;
    PartRead read;
    std::thread reader;
  };
  std::vector<Part> others(parts - 1);
  struct Ending {
    std::vector<Part>& parts;
    ~Ending() {
      for (Part& part : parts) {
        if (part.reader.joinable()) part.reader.join();
        if (part.fd >= 0) ::close(part.fd);
      }
    }
  } ending{others};
  for (unsigned k = 1; k < parts; ++k) {
    Part& part = others[k - 1];
    uint64_t start = partStart(k, parts);
    uint64_t limit = k + 1 < parts ? partStart(k + 1, parts) : kNoLimit;
    part.fd = openAt(fd, start);
    if (part.fd < 0) return std::nullopt;
    try {
      part.reader =
          std::thread([&part, start, limit] { readPart(part.fd, start, limit, part.read); });
    } catch (const std::system_error&) {
      return std::nullopt;
    }
  }
  bool stopped = false;
  bool firstWhole = readPieces(fd, 0, partStart(1, parts), true, [&](auto piece) {
    stopped = !visit(piece);
    return !stopped;
  });
  for (Part& part : others) part.reader.join();
  if (stopped) return false;
  if (!firstWhole) return std::nullopt;
  for (const Part& part : others) {
    if (!part.read.whole) return std::nullopt;
  }
  for (const Part& part : others) {
    if (!visitPart(part.read, visit)) return false;
  }
  return true;
}

}  // namespace

FolderEntriesRead readFolderEntries(int fd, unsigned parts, const FolderEntriesVisit& visit) {
  FolderEntriesRead read;
  if (parts > 1 && isIndexedExt4(fd)) {
    if (std::optional<bool> whole = readInParts(fd, parts, visit)) {
      ::close(fd);
      read.whole = *whole;
      read.parts = parts;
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
