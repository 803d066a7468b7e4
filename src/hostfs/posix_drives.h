#ifndef ARI2XLS_HOSTFS_POSIX_DRIVES_H_
#define ARI2XLS_HOSTFS_POSIX_DRIVES_H_

#include <chrono>
#include <string>
#include <string_view>

#include "hostfs/drive_map.h"
#include "hostfs/linux_beneath_open.h"
#include "hostfs/linux_folder_index.h"

namespace ari2xls {

/// What the file systems of all conversion contexts share: the drive map, the host character
/// set, how opens for writing are kept beneath the drive's directory and how long an open waits
/// for another program's lock, all fixed before the first context is made; and the folder index,
/// which locks itself, so that what one context has learnt of a folder serves the others.
class PosixDrives {
 public:
  /// The drives of `drives` with host names in `hostCodeset` (as nl_langinfo(CODESET) names it;
  /// see localeCodeset()). `resolution` chooses how opens for writing are kept beneath the
  /// drive's directory; tests force the component walk.
  PosixDrives(DriveMap drives, std::string_view hostCodeset,
              BeneathResolution resolution = BeneathResolution::kKernel);

  /// How long an open waits for another program to give up a lock that conflicts with its
  /// sharing before it fails; at first it fails at once. Set before any context uses it.
  void setSharingWait(std::chrono::milliseconds wait) { sharingWait_ = wait; }

  const DriveMap& drives() const { return drives_; }
  const std::string& hostCodeset() const { return hostCodeset_; }
  BeneathResolution resolution() const { return resolution_; }
  std::chrono::milliseconds sharingWait() const { return sharingWait_; }
  /// What is known of the folders names were looked up in under another letter case.
  FolderIndex& folders() { return folders_; }

 private:
  const DriveMap drives_;
  const std::string hostCodeset_;
  const BeneathResolution resolution_;
  std::chrono::milliseconds sharingWait_{0};
  FolderIndex folders_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_POSIX_DRIVES_H_
