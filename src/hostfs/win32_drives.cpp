/*
 * Stores the drive map and copies hostCodeset's bytes, which needn't outlive construction.
 */
#include "hostfs/win32_drives.h"

#include <utility>

namespace ari2xls {

Win32Drives::Win32Drives(DriveMap drives, std::string_view hostCodeset)
    : drives_(std::move(drives)), hostCodeset_(hostCodeset) {}

}  // namespace ari2xls
