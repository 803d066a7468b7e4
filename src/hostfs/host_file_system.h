#ifndef ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_
#define ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostfs/data_set_place.h"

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
/// What front ends need besides (host paths, file times, replacing a file whole) are
/// FileFacts and FileReplacement.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  /// The full DOS path name of `name`; a NUL byte ends the name.
  virtual std::string fullPathName(std::string_view name) = 0;
  /// Starts a new data set at `place`: its names resolve there from now on, and the files the
  /// last one read are no longer its inputs. A file system that keeps the inputs from being
  /// written refuses a read-write open of any file the current data set has read as access
  /// denied.
  virtual void startDataSet(const DataSetPlace& place) = 0;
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
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_HOST_FILE_SYSTEM_H_
