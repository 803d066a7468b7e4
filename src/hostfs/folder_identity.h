#ifndef ARI2XLS_HOSTFS_FOLDER_IDENTITY_H_
#define ARI2XLS_HOSTFS_FOLDER_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace ari2xls {

/// What tells host folders apart whatever path reaches them: two paths with equal identities
/// reach one folder.
struct FolderIdentity {
  std::uint64_t volume = 0;  ///< the file system the folder is on
  std::uint64_t node = 0;    ///< the folder within it
  bool operator==(const FolderIdentity& other) const = default;
};

/// The identity of the folder at the host path `hostPath`; nullopt where it cannot be looked at.
std::optional<FolderIdentity> folderIdentity(const std::string& hostPath);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_FOLDER_IDENTITY_H_
