#ifndef ARI2XLS_HOSTFS_WIN32_DRIVES_H_
#define ARI2XLS_HOSTFS_WIN32_DRIVES_H_

#include <chrono>
#include <string>
#include <string_view>

#include "hostfs/drive_map.h"

namespace ari2xls {

/// What the file systems of all conversion contexts share on Windows: the drive map, the host
/// character set and how long an open waits for another program's conflicting share mode, all
/// fixed before the first context is made. Windows finds names in any letter case itself, so
/// nothing is learnt of folders.
///
/// A letter the map has a folder for stands for that Windows folder; any other letter is the
/// real drive of that letter. Host bytes (the mapped folders, a data set's data directory and
/// exact entry, host paths shown to the user) are in the host character set's code page (see
/// hostCodePage()).
class Win32Drives {
 public:
  /// The drives of `drives` with host bytes in `hostCodeset` (see localeCodeset()).
  Win32Drives(DriveMap drives, std::string_view hostCodeset);

  /// How long an open waits for another program to close a file whose share mode conflicts with
  /// the open before it fails; at first it fails at once. Set before any context uses it.
  void setSharingWait(std::chrono::milliseconds wait) { sharingWait_ = wait; }

  const DriveMap& drives() const { return drives_; }
  const std::string& hostCodeset() const { return hostCodeset_; }
  std::chrono::milliseconds sharingWait() const { return sharingWait_; }

 private:
  const DriveMap drives_;
  const std::string hostCodeset_;
  std::chrono::milliseconds sharingWait_{0};
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_WIN32_DRIVES_H_
