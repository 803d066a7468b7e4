#ifndef ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_
#define ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// Whether an open needs the file to exist or creates it empty when it is missing.
enum class OpenMode { kExisting, kCreateIfMissing };

/// What an open asks to do with the file.
enum class OpenAccess { kReadWrite, kReadOnly };

/// Why the file system refused an open.
enum class OpenRefusal {
  kNone,
  kNotFound,      ///< no such file or directory
  kAccessDenied,  ///< no permission, write-protected medium, or the name is a directory
  kTooManyFiles,  ///< the process or the system has no file handle left
  kInvalidDrive,  ///< the drive letter has no mapping
  kInvalidName,   ///< the name breaks the name rules or the host rejects it
  kOther,         ///< anything else; systemError says what
};

/// The outcome of an open: a handle, or the refusal with the system's error code.
struct OpenResult {
  int handle = -1;
  OpenRefusal refusal = OpenRefusal::kNone;
  uint32_t systemError = 0;
};

/// The file system as the record layer sees it: DOS full path names ("d:\data\map\abc.ari"),
/// byte files, refusals as reasons. Files are shared with others for reading only while open.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  /// The full DOS path name of `name`; a NUL byte ends the name.
  virtual std::string fullPathName(std::string_view name) = 0;
  /// Starts a new data set: the files the last one read are no longer its inputs. A file
  /// system that keeps the inputs from being written refuses a read-write open of any file the
  /// current data set has read as access denied.
  virtual void startDataSet() {}
  /// Opens the file at the start, sharing it for reading only.
  virtual OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) = 0;
  /// Reads up to `size` bytes at the current position: the count, 0 at the end of the file, or
  /// minus the system error code.
  virtual long read(int handle, char* buffer, std::size_t size) = 0;
  /// Writes all `size` bytes at the current position: 0, or the system error code.
  virtual uint32_t write(int handle, const char* data, std::size_t size) = 0;
  /// Sets the end of the file at the current position: 0, or the system error code.
  virtual uint32_t truncateAtPosition(int handle) = 0;
  /// Releases the handle: 0, or the system error code.
  virtual uint32_t close(int handle) = 0;

  /// The host path the full name `fullName` stands for, for telling the user where the
  /// converter looked; empty when the name stands for none.
  virtual std::string hostPath(std::string_view /*fullName*/) { return {}; }
  /// Makes d:\data\map\ stand for the host directory `directory` from the next open on.
  virtual void setDataDirectory(std::string /*directory*/) {}
  /// Makes the full name `fullName` stand for the entry `hostEntry` (host bytes) of its folder,
  /// found by exactly these bytes and never under another letter case, until the next call.
  virtual void setExactEntry(std::string /*fullName*/, std::string /*hostEntry*/) {}
  /// When the file `fullName` was last modified, in nanoseconds since the epoch; nullopt when
  /// there is no such file.
  virtual std::optional<int64_t> modificationTime(std::string_view /*fullName*/) {
    return std::nullopt;
  }
  /// Sets when the file `fullName` was last modified to `nanoseconds` since the epoch, reaching
  /// it as an open for writing does: 0, or the system error code.
  virtual uint32_t setModificationTime(std::string_view fullName, int64_t nanoseconds) {
    (void)fullName;
    (void)nanoseconds;
    return kNotSupported;
  }
  /// Whether the host says that there is no file `fullName`, found as an open finds it; false
  /// where there is one or where the host cannot tell.
  virtual bool isMissing(std::string_view /*fullName*/) { return false; }

  /// Starts a file that is to replace the file `fullName` whole (or create it): a handle to
  /// write it through, the file hidden from every name until it is committed. A refusal carries
  /// the system's error code wherever the host gave one. File systems that cannot do this refuse.
  virtual OpenResult openReplacement(std::string_view fullName) {
    (void)fullName;
    OpenResult result;
    result.refusal = OpenRefusal::kOther;
    result.systemError = kNotSupported;
    return result;
  }
  /// Puts the file written through `handle` in place of the file it replaces, in one step, and
  /// releases the handle: 0, or the system error code (the old file then stays as it was).
  virtual uint32_t commitReplacement(int handle) {
    (void)handle;
    return kNotSupported;
  }
  /// Releases `handle` and drops its file; the file it was to replace stays as it was.
  virtual void abandonReplacement(int handle) { (void)handle; }

 protected:
  /// The system error code of an operation this file system does not offer.
  static constexpr uint32_t kNotSupported = ENOTSUP;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_
