#ifndef ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_
#define ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_

#include <string>
#include <string_view>

#include "hostfs/drive_map.h"
#include "hostfs/host_file_system.h"
#include "hostfs/name_charset.h"

namespace ari2xls {

/// The host file system behind DOS names: drive letters mapped to directories, components
/// found by exact bytes or ignoring ASCII case, names converted to the host's character set,
/// and the sharing for reading only kept with open-file-description locks. Handles are file
/// descriptors.
class PosixFileSystem : public HostFileSystem {
 public:
  /// A file system over the drives of `drives` whose host names are in `hostCodeset` (as
  /// nl_langinfo(CODESET) names it; see localeCodeset()).
  PosixFileSystem(DriveMap drives, std::string_view hostCodeset);

  /// The full DOS path name of `name`; see dosFullPathName().
  std::string fullPathName(std::string_view name) override;
  /// Opens the host file of the full name `fullName` and locks it for the sharing.
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  /// Reads at the current position: the count, 0 at the end, or minus errno.
  long read(int handle, char* buffer, std::size_t size) override;
  /// Writes all bytes at the current position: 0 or errno.
  uint32_t write(int handle, const char* data, std::size_t size) override;
  /// Cuts the file at the current position: 0 or errno.
  uint32_t truncateAtPosition(int handle) override;
  /// Closes the descriptor, which releases its lock: 0 or errno.
  uint32_t close(int handle) override;
  /// The host path of `fullName` as the lookup finds it; empty for a name that has none.
  std::string hostPath(std::string_view fullName) override;
  /// Makes d:\data\map\ stand for `directory`; see DriveMap::setDataDirectory().
  void setDataDirectory(std::string directory) override;
  /// The modification time of the host file of `fullName`, following links.
  std::optional<int64_t> modificationTime(std::string_view fullName) override;

 private:
  /// The host path of `fullName` in `hostPath`, or the refusal of a name that has none.
  OpenRefusal hostPathOf(std::string_view fullName, std::string& hostPath);

  DriveMap drives_;
  NameCharset charset_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_
