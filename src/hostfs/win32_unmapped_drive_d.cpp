#include "hostfs/drive_map.h"

namespace ari2xls {

std::optional<std::string> unmappedDriveD() {
  // Windows has a drive D of its own: a letter no option or variable maps is the real drive.
  return std::nullopt;
}

}  // namespace ari2xls
