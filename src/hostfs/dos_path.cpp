#include "hostfs/dos_path.h"

#include <cstring>

#include "charset/code_page_932.h"

namespace ari2xls {
namespace {

constexpr char kSeparator = '\\';

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool hasDrive(std::string_view name) {
  return name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
}

}  // namespace

bool isForbiddenInName(unsigned char c) {
  return c < 0x20 || std::strchr("<>:\"/|?*", c) != nullptr;
}

std::string dosFullPathName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  std::string full;
  if (hasDrive(name)) {
    full.assign(name.substr(0, 2));
    name.remove_prefix(2);
  } else {
    full = "d:";
  }
  if (name.empty() || name[0] != kSeparator) full += kSeparator;
  full.append(name);
  return full;
}

OpenRefusal parseDosPath(std::string_view name, DosPath& path) {
  name = name.substr(0, name.find('\0'));
  path = DosPath{};
  if (!hasDrive(name)) return OpenRefusal::kInvalidName;
  path.drive = name[0];
  std::string component;
  for (std::size_t i = 2; i < name.size();) {
    std::size_t length = cp932CharacterLength(name, i);
    if (length == 1 && name[i] == kSeparator) {
      if (!component.empty()) path.components.push_back(std::move(component));
      component.clear();
    } else if (length == 1 && isForbiddenInName(static_cast<unsigned char>(name[i]))) {
      return OpenRefusal::kInvalidName;
    } else {
      component.append(name.substr(i, length));
    }
    i += length;
  }
  path.endsWithSeparator = component.empty();
  if (!component.empty()) path.components.push_back(std::move(component));
  return OpenRefusal::kNone;
}

}  // namespace ari2xls
