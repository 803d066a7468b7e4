#include <filesystem>
#include <system_error>

#include "hostfs/drive_map.h"

namespace ari2xls {

std::optional<std::string> unmappedDriveD() {
  // Without drive letters of its own, the host's D is where the program was started.
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return cwd.string();
}

}  // namespace ari2xls
