/*
 * Identifies a folder by device and inode, so different paths or links to it give equal
 * identities.
 */
#include "hostfs/folder_identity.h"

#include <sys/stat.h>

namespace ari2xls {

std::optional<FolderIdentity> folderIdentity(const std::string& hostPath) {
  struct stat status;
  // Any stat(2) failure gives nullopt, not only a missing path.
  if (::stat(hostPath.c_str(), &status) != 0) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace ari2xls
