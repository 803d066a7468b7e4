#ifndef ARI2XLS_HOSTFS_FILE_FACTS_H_
#define ARI2XLS_HOSTFS_FILE_FACTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// What front ends ask of a file without opening it: where its DOS name leads on the host, and
/// its times. Names are found as an open of the current data set finds them.
class FileFacts {
 public:
  virtual ~FileFacts() = default;

  /// The host path the full name `fullName` stands for, for telling the user where the
  /// converter looked; empty when the name stands for none.
  virtual std::string hostPath(std::string_view fullName) = 0;
  /// When the file `fullName` was last modified, in nanoseconds since the epoch; nullopt when
  /// there is no such file.
  virtual std::optional<int64_t> modificationTime(std::string_view fullName) = 0;
  /// Sets when the file `fullName` was last modified to `nanoseconds` since the epoch, reaching
  /// it as an open for writing does: 0, or the system error code.
  virtual uint32_t setModificationTime(std::string_view fullName, int64_t nanoseconds) = 0;
  /// Whether the host says that there is no file `fullName`, found as an open finds it; false
  /// where there is one or where the host cannot tell.
  virtual bool isMissing(std::string_view fullName) = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_FILE_FACTS_H_
