#include "console/program_base_name.h"

namespace ari2xls {

std::string programBaseName(std::string_view path) {
  std::string_view name = path;
  std::size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // A leading dot belongs to the name, not to an extension.
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty()) return "Marlow";
  return std::string(name);
}

}  // namespace ari2xls
