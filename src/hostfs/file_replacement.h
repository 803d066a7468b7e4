#ifndef ARI2XLS_HOSTFS_FILE_REPLACEMENT_H_
#define ARI2XLS_HOSTFS_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostfs/host_file_system.h"

namespace ari2xls {

/// Files that replace another file whole, so that it appears complete or not at all.
class FileReplacement {
 public:
  virtual ~FileReplacement() = default;

  /// Starts a file that is to replace the file `fullName` whole (or create it): a handle to
  /// write it through, the file hidden from every name until it is committed. A refusal carries
  /// the system's error code wherever the host gave one.
  virtual OpenResult openReplacement(std::string_view fullName) = 0;
  /// Writes all `size` bytes at the end of the replacement `handle`: 0, or the system error code.
  virtual uint32_t writeReplacement(int handle, const char* data, std::size_t size) = 0;
  /// Puts the file written through `handle` in place of the file it replaces, in one step, and
  /// releases the handle: 0, or the system error code (the old file then stays as it was).
  virtual uint32_t commitReplacement(int handle) = 0;
  /// Releases `handle` and drops its file; the file it was to replace stays as it was.
  virtual void abandonReplacement(int handle) = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_FILE_REPLACEMENT_H_
