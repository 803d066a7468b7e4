#ifndef ARI2XLS_HOSTFS_LINUX_FOLDER_INDEX_H_
#define ARI2XLS_HOSTFS_LINUX_FOLDER_INDEX_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hostfs/folded_name_set.h"

namespace ari2xls {

/// What the converter has learnt of the host folders it looked names up in, so that finding a
/// name under another letter case costs the same in a folder of any size.
///
/// A folder is known by its identity (device and inode), not by its path: a path that comes to
/// name another folder finds no knowledge and is read afresh. The names of a known folder are
/// kept exact by an inotify watch on that very folder, whose events are drained before the
/// knowledge is used. Where the queue overflowed every folder is learnt afresh; where no watch
/// can be set, or the file system may change without raising events here (a network file
/// system, one in user space), every lookup reads the folder in full. A small folder is read in
/// full at its first lookup and learnt at its second, so a run that looks up one name pays nothing
/// for the watch; a large one is learnt at once, which saves a read. Memory: a learnt folder's
/// names and about a dozen bytes an entry (FoldedNameSet).
///
/// Only the kMostLearntFolders folders looked up most recently stay learnt: a batch over many
/// folders lets go of each folder's watch and names once it has gone on to others, so that
/// neither its memory nor the system's watches grow with the folders it has left. A folder let go
/// of is read afresh at its next lookup and learnt again.
///
/// One index serves every conversion context: each lookup runs alone, under the index's lock.
class FolderIndex {
 public:
  /// The most folders learnt and watched at once.
  static constexpr std::size_t kMostLearntFolders = 64;
  /// The most folders remembered as looked up once (a few dozen bytes each).
  static constexpr std::size_t kMostFoldersReadOnce = 4096;

  /// An index whose host names are code page 932 bytes where `codePage932` (their trail bytes
  /// are never letters).
  explicit FolderIndex(bool codePage932);
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  /// The first entry in byte order of the directory `directory` (a host path below the directory
  /// descriptor `root`, which may be AT_FDCWD; "" for `root` itself) that differs from `name`
  /// only in ASCII letter case, or nullopt when there is none or the directory cannot be read:
  /// exactly what a full read of the directory finds at this moment. `directoryStatus`, where
  /// given, is what a stat of the directory (following links) has just said.
  std::optional<std::string> caseVariantIn(int root, const std::string& directory,
                                           const std::string& name,
                                           const struct stat* directoryStatus = nullptr);

  /// The name under which the entry `name` of that directory is found: `name` itself when an
  /// entry has exactly these bytes (a link counts, whatever it leads to), else its first case
  /// variant as caseVariantIn() finds it, else nullopt. In a learnt folder no entry is looked at.
  std::optional<std::string> entryNameIn(int root, const std::string& directory,
                                         const std::string& name,
                                         const struct stat* directoryStatus = nullptr);

  /// What is known of the entry `name` of the directory `root` itself, whose stat has just said
  /// `directoryStatus`, without a look at any entry: nullopt where that folder is not learnt,
  /// else what entryNameIn() finds (the name, its first case variant, or nullopt for none).
  std::optional<std::optional<std::string>> learntEntryNameIn(int root, const std::string& name,
                                                              const struct stat& directoryStatus);

  /// How many times a directory has been read in full, for tests and benchmarks.
  std::size_t fullReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fullReads_;
  }
  /// How many folders are learnt and watched now.
  std::size_t learntFolders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_.size();
  }

 private:
  /// A folder's device and inode.
  struct Identity {
    dev_t device;  ///< st_dev
    ino_t inode;   ///< st_ino
    bool operator==(const Identity&) const = default;
  };
  /// Hashes an identity.
  struct IdentityHash {
    std::size_t operator()(const Identity& id) const;
  };
  /// A learnt folder: its watch and its names.
  struct Folder {
    int watch = -1;        ///< its inotify watch
    FoldedNameSet names;   ///< its entries as they are now, once the queue is drained
    uint64_t lastUse = 0;  ///< the lookup that used it last, for letting go of the oldest
  };

  /// Takes mutex_, trying for a while before it waits asleep.
  std::unique_lock<std::mutex> take();
  /// Takes the status of the folder `path` below `root` (or copies `given`), applies every queued
  /// event, and sets `known` to its learnt entry or nullptr; false when it cannot be looked at.
  bool lookAtFolder(int root, const char* path, const struct stat* given, struct stat& status,
                    const Folder*& known);
  /// The first case variant of `name` in the folder `identity`, at `path` below `root`, which is
  /// not learnt yet: read in full, and learnt where it is due.
  std::optional<std::string> variantInUnknown(int root, const char* path, const Identity& identity,
                                              const struct stat& status, const std::string& name);
  /// The first case variant of `name` from a full read of the folder open as `fd`, which it
  /// closes: the answer without an index.
  std::optional<std::string> readAndFind(int fd, const std::string& name);
  /// Reads the folder open as `fd`, of about `expected` entries, into `names` and closes `fd`;
  /// false when it cannot be read or held.
  bool readInto(int fd, FoldedNameSet& names, std::size_t expected);
  /// Sets a watch on the folder open as `fd` and gives it an entry, still empty: the entry, or
  /// nullptr where no watch can be set.
  Folder* learn(int fd);
  /// The inotify descriptor, opened at the first folder learnt; -1 when it cannot be had.
  int notifyDescriptor();
  /// Applies every queued event to the folders, so that what they hold is exact now.
  void drainEvents();
  /// Applies one event to the folders.
  void apply(int watch, uint32_t mask, std::string_view name);
  /// Forgets the folder watched by `watch`.
  void forget(int watch);
  /// Removes the watch of the learnt folder used least recently, and forgets it, while more
  /// than `keep` are learnt.
  void letGoOfTheOldest(std::size_t keep);
  /// Whether the folder `identity` had been looked up before; remembers it for the next time,
  /// forgetting the folder remembered longest where kMostFoldersReadOnce are.
  bool lookedUpBefore(const Identity& identity);

  mutable std::mutex mutex_;   ///< held through each lookup: contexts share the index
  bool codePage932_;           ///< host names are code page 932 bytes
  int notifyFd_ = -1;          ///< the inotify instance, -1 until the first folder is learnt
  bool notifyFailed_ = false;  ///< no inotify instance could be had: nothing is learnt
  std::size_t fullReads_ = 0;  ///< folders read in full so far
  uint64_t lookups_ = 0;       ///< lookups in learnt folders so far, the clock of lastUse
  std::unordered_set<Identity, IdentityHash> readOnce_;  ///< folders looked up before
  std::vector<Identity> readOrder_;  ///< readOnce_ in the order remembered, a ring once full
  std::size_t oldestRead_ = 0;       ///< where the ring's oldest folder stands, once it is full
  std::unordered_map<Identity, Folder, IdentityHash> folders_;  ///< the learnt folders
  std::unordered_map<int, Identity> watched_;                   ///< each watch's folder
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_LINUX_FOLDER_INDEX_H_
