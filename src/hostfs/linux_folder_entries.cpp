#include "hostfs/linux_folder_entries.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>

namespace ari2xls {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// The smallest entry getdents64 returns: its fixed part and a name of one byte with its NUL.
constexpr std::size_t kSmallestEntry = 24;
// The most names one buffer of entries can hold.
constexpr std::size_t kNamesAPiece = kBufferSize / kSmallestEntry;

// Reads the entries of `fd` a buffer at a time and hands `visit` the names of each.
bool readPieces(int fd, const FolderEntriesVisit& visit) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
  std::unique_ptr<std::string_view[]> names(new (std::nothrow) std::string_view[kNamesAPiece]);
  if (buffer == nullptr || names == nullptr) return false;
  for (;;) {
    ssize_t n = getdents64(fd, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    std::size_t count = 0;
    for (ssize_t offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      names[count++] = std::string_view(entry->d_name);
      offset += entry->d_reclen;
    }
    if (!visit(std::span<const std::string_view>(names.get(), count))) return false;
  }
}

}  // namespace

bool readFolderEntries(int fd, const FolderEntriesVisit& visit) {
  bool whole = readPieces(fd, visit);
  ::close(fd);
  return whole;
}

}  // namespace ari2xls
