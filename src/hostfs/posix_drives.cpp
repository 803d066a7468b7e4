#include "hostfs/posix_drives.h"

#include <utility>

#include "hostfs/name_charset.h"

namespace ari2xls {

PosixDrives::PosixDrives(DriveMap drives, std::string_view hostCodeset,
                         BeneathResolution resolution)
    : drives_(std::move(drives)),
      hostCodeset_(hostCodeset),
      resolution_(resolution),
      // Names that pass unchanged are code page 932 bytes on the host too.
      folders_(NameCharset(hostCodeset).passesUnchanged()) {}

}  // namespace ari2xls
