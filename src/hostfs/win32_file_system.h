#ifndef ARI2XLS_HOSTFS_WIN32_FILE_SYSTEM_H_
#define ARI2XLS_HOSTFS_WIN32_FILE_SYSTEM_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostfs/data_set_place.h"
#include "hostfs/drive_map.h"
#include "hostfs/file_facts.h"
#include "hostfs/file_replacement.h"
#include "hostfs/host_file_system.h"
#include "hostfs/win32_drives.h"

namespace ari2xls {

/// The Windows file system behind DOS names: drive letters are real drives unless the drive map
/// gives a letter a folder, components are code page 932 bytes turned into UTF-16, and the
/// sharing for reading only is the system's own share mode (FILE_SHARE_READ). Handles are
/// numbers of this file system's own, each standing for a Windows file handle.
///
/// Writing is kept to the drive: an open for reading and writing whose file turns out to lie
/// outside the drive's folder (a link or junction leads there) is refused as access denied, as
/// is one of a file that the current data set has read (by volume and file index, whatever
/// names lead there). The record layer then retries for reading only, which follows links
/// anywhere and never creates a file. Directories and devices (CON, NUL, COM1, ...) are never
/// opened: they are refused as access denied.
///
/// One instance serves one conversion context: its open files, the current data set's place
/// and inputs are its own; what contexts share is a Win32Drives.
class Win32FileSystem : public HostFileSystem, public FileFacts, public FileReplacement {
 public:
  /// A file system of its own over the drives of `drives` whose host bytes are in `hostCodeset`
  /// (see Win32Drives).
  Win32FileSystem(DriveMap drives, std::string_view hostCodeset);
  /// The file system of one context over the drives `shared`, which outlive it.
  explicit Win32FileSystem(Win32Drives& shared);
  ~Win32FileSystem() override;
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;

  /// The full DOS path name of `name`; see dosFullPathName().
  std::string fullPathName(std::string_view name) override;
  /// Forgets the inputs of the last data set; names resolve at `place` from now on.
  void startDataSet(const DataSetPlace& place) override;
  /// Opens the file of the full name `fullName`, sharing it for reading only. A sharing
  /// violation that outlasts the sharing wait is an open failure with its error code.
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  /// Reads at the current position: the count, 0 at the end, or minus the Windows error code.
  /// The file becomes an input of the data set.
  long read(int handle, char* buffer, std::size_t size) override;
  /// Writes all bytes at the current position: 0 or the Windows error code.
  uint32_t write(int handle, const char* data, std::size_t size) override;
  /// Sets the end of the file at the current position: 0 or the Windows error code.
  uint32_t truncateAtPosition(int handle) override;
  /// Closes the Windows handle: 0 or the Windows error code.
  uint32_t close(int handle) override;
  /// The Windows path of `fullName`, in the host code page; empty for a name that has none.
  std::string hostPath(std::string_view fullName) override;
  /// See Win32Drives::setSharingWait().
  void setSharingWait(std::chrono::milliseconds wait) { shared_.setSharingWait(wait); }
  /// The last write time of the file `fullName`, following links.
  std::optional<int64_t> modificationTime(std::string_view fullName) override;
  /// Sets the last write time of the file `fullName`, which must lie in the drive's folder and
  /// not be an input of the data set: 0 or the Windows error code (ERROR_NOT_SAME_DEVICE for a
  /// link that leads out).
  uint32_t setModificationTime(std::string_view fullName, int64_t nanoseconds) override;
  /// Whether Windows says that `fullName`, or a folder on its way, is not there.
  bool isMissing(std::string_view fullName) override;

  /// A hidden file, created exclusively beside the file `fullName` in a folder that lies in the
  /// drive's folder; every refusal the host gave carries its error code.
  OpenResult openReplacement(std::string_view fullName) override;
  /// Writes through the replacement's handle, as write() does.
  uint32_t writeReplacement(int handle, const char* data, std::size_t size) override;
  /// Flushes and closes the hidden file, then moves it over the file it replaces
  /// (MoveFileExW, replacing it and writing the move through); the hidden file is removed if
  /// that fails.
  uint32_t commitReplacement(int handle) override;
  /// Closes the hidden file and removes it.
  void abandonReplacement(int handle) override;

 private:
  /// A DOS name as Windows sees it.
  struct HostName {
    std::wstring root;               ///< the folder the name lies beneath, as mapped
    std::wstring path;               ///< the whole Windows path
    std::wstring folder;             ///< the path of the folder the last component is in
    std::wstring leaf;               ///< the last component, empty for the root itself
    bool endsWithSeparator = false;  ///< the name designates a folder
    bool device = false;             ///< a component is a device name
  };
  /// An open handle and what is known of its file.
  struct OpenFile {
    void* file = nullptr;  ///< the Windows handle
    uint64_t volume = 0;   ///< the volume serial number: the file's identity
    uint64_t index = 0;    ///< the file index on the volume: the file's identity
    int64_t position = 0;  ///< the current position, kept here so a cut need not ask for it
    bool wasRead = false;  ///< read at least once, so an input of the data set
  };
  /// A hidden file being written to replace another.
  struct Replacement {
    void* folder = nullptr;  ///< the folder, held so that it cannot be renamed or replaced
    std::wstring target;     ///< the path of the file it replaces
    std::wstring hidden;     ///< the path of the hidden file
  };

  /// The Windows name of `fullName` in `name`, or the refusal of a name that has none.
  OpenResult convertName(std::string_view fullName, HostName& name) const;
  /// Creates the file that the link `name`, which leads nowhere yet, leads to, and keeps it only
  /// where it lies in the drive's folder: none, or the refusal.
  OpenResult createThroughLink(const HostName& name);
  /// Removes the file at `path` where it is still the file (`volume`, `index`).
  static void removeIfSameFile(const std::wstring& path, uint64_t volume, uint64_t index);
  /// Whether the open file `file` lies in the folder `root`; false where either cannot be named.
  static bool liesInFolder(void* file, const std::wstring& root);
  /// Whether the file of (`volume`, `index`) is an input of the current data set.
  bool isInput(uint64_t volume, uint64_t index) const;
  /// Keeps the open Windows handle `file` as a handle of this file system: the open's result.
  OpenResult addOpenFile(void* file, uint64_t volume, uint64_t index);
  /// The Windows handle of `handle`, or nullptr; takes mutex_.
  void* fileOf(int handle);
  /// Moves the position of `handle` on by `count` bytes.
  void advance(int handle, int64_t count);
  /// Forgets `handle` and gives its Windows handle back, or nullptr.
  void* forget(int handle);
  /// Closes the handles of the replacement `handle` and removes its hidden file.
  void dropReplacement(int handle);

  std::unique_ptr<Win32Drives> ownDrives_;  ///< the drives, where this file system has its own
  Win32Drives& shared_;                     ///< the drives, shared with the other contexts
  unsigned hostCodePage_;                   ///< the code page of host bytes
  DataSetPlace place_;                      ///< where the current data set lies
  /// Guards the handles and the inputs: closing all units may come from the console's thread.
  mutable std::mutex mutex_;
  int nextHandle_ = 1;
  std::map<int, OpenFile> openFiles_;
  std::vector<std::pair<uint64_t, uint64_t>> inputs_;  ///< what the current data set has read
  std::map<int, Replacement> replacements_;  ///< by handle; only the program's thread uses it
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_WIN32_FILE_SYSTEM_H_
