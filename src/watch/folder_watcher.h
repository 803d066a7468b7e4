#ifndef ARI2XLS_WATCH_FOLDER_WATCHER_H_
#define ARI2XLS_WATCH_FOLDER_WATCHER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {

/// What tells one state of a file from another: a file written, cut or replaced has another.
struct FileSignature {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  ///< the modification time, nanoseconds since the epoch
  std::uint64_t node = 0;     ///< the file within its file system
  bool operator==(const FileSignature& other) const = default;
};

/// A regular file of a watched folder.
struct FolderEntry {
  std::string name;  ///< host bytes
  FileSignature signature;
};

/// A file of a watched folder as it is now.
struct FileState {
  FileSignature signature;
  /// Another program may still be writing it: as far as the system lets this program know, it
  /// has the file open for writing.
  bool beingWritten = false;
};

/// What a watcher tells of a watched folder.
enum class FolderEventKind {
  kChanged,  ///< bytes were written to the entry `name`, or it was made or moved in
  kRemoved,  ///< the entry `name` was removed or moved out
  kRescan,   ///< changes may have been missed: the folder is to be listed afresh
  kGone,     ///< the path no longer names the folder (or never did): watched for its return
  kBack,     ///< the path names a folder again: list it afresh
  kPolling,  ///< no watch can be set: the folder is listed every few seconds; `name` says why
};

/// One thing a watcher tells.
struct FolderEvent {
  std::size_t folder = 0;  ///< the folder's index, in the order of addFolder()
  FolderEventKind kind = FolderEventKind::kChanged;
  std::string name;
};

/// What joins a host folder's path and the name of an entry in it: '/', or '\' on Windows,
/// where '/' is taken too.
extern const char kFolderSeparator;

/// How often a watcher lists a folder it cannot watch.
inline constexpr std::chrono::seconds kFolderPollInterval{2};

/// Tells of the changes of host folders, as the system announces them where it can and by
/// listing them where it cannot. A close after reading or writing alone is no change: the
/// converter's own readings open the inputs read-write.
class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;

  /// Watches the host folder `path` from now on; a folder that is not there is told as gone
  /// and watched for.
  virtual void addFolder(const std::string& path) = 0;
  /// Waits at most `timeout` for something to tell, and appends what there is to `events`.
  virtual void waitForChanges(std::chrono::milliseconds timeout,
                              std::vector<FolderEvent>& events) = 0;
  /// The regular files of folder `folder` whose names the watcher tells of; false where it
  /// cannot be read.
  virtual bool listFolder(std::size_t folder, std::vector<FolderEntry>& entries) = 0;
  /// The state of the regular file `name` of folder `folder`; nullopt where there is none.
  virtual std::optional<FileState> fileState(std::size_t folder, const std::string& name) = 0;
};

/// Whether this build can watch folders.
bool folderWatchAvailable();

/// A watcher that tells of the entries whose names `wanted` accepts; nullptr where this build
/// cannot watch folders.
std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<bool(std::string_view)> wanted);

/// The local time now as the watch's lines show it: "2026-12-21 01:02:03".
std::string localTimeStamp();

/// The time since the epoch on the system's clock, for the age of a file.
std::int64_t wallClockNanoseconds();

}  // namespace ari2xls

#endif  // ARI2XLS_WATCH_FOLDER_WATCHER_H_
