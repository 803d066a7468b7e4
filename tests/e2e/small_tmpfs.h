#ifndef ARI2XLS_TESTS_E2E_SMALL_TMPFS_H_
#define ARI2XLS_TESTS_E2E_SMALL_TMPFS_H_

#include <optional>
#include <string>

namespace e2e {

/// A tmpfs of `size` mounted on `directory` for the life of the object, or why it cannot be: a
/// disk that runs full, for every program that writes to it, a Windows one under Wine included.
class SmallTmpfs {
 public:
  /// Mounts a tmpfs of `size` (as mount takes it: "16k") on `directory`, made where missing.
  SmallTmpfs(const std::string& directory, const char* size);
  /// Unmounts it.
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  /// Why the tmpfs is not there, or nothing.
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  /// Fills what room is left with the file `name` in it, so that the next write that needs room
  /// fails; false when the file cannot be made.
  bool fill(const std::string& name) const;

 private:
  std::string directory_;                   ///< where it is mounted
  bool mounted_ = false;                    ///< it is mounted
  std::optional<std::string> unavailable_;  ///< why it is not
};

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_SMALL_TMPFS_H_
