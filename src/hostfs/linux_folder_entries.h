#ifndef ARI2XLS_HOSTFS_LINUX_FOLDER_ENTRIES_H_
#define ARI2XLS_HOSTFS_LINUX_FOLDER_ENTRIES_H_

#include <functional>
#include <span>
#include <string_view>

namespace ari2xls {

/// Takes the names of a piece of a folder's entries; false stops the read.
using FolderEntriesVisit = std::function<bool(std::span<const std::string_view>)>;

/// What a read of a folder's entries came to.
struct FolderEntriesRead {
  bool whole = false;  ///< every entry was visited
  unsigned parts = 1;  ///< the ranges of the folder that were read at once
};

/// Calls `visit` with the names of the entries of the folder open as `fd`, which it closes, a
/// span of them for each piece read, until `visit` says false. The entries are read 64 KiB at a
/// time with getdents64, which in a folder of 100,000 entries takes a quarter less time than
/// readdir. `visit` is only called on the calling thread.
///
/// With `parts` above 1, an indexed ext4 folder (whose read positions are the hashes of its
/// names, in rising order) is read in that many ranges of hashes at once, each but the first by
/// a thread of its own from a descriptor placed at the range's start. The kernel's work of
/// reading a large folder (hashing and sorting every name) is then shared by as many processors.
/// Every entry is visited; where the positions do not rise as they should, or no thread can be
/// started, the folder is read again in one go, and names of it may then be visited twice.
FolderEntriesRead readFolderEntries(int fd, unsigned parts, const FolderEntriesVisit& visit);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_LINUX_FOLDER_ENTRIES_H_
