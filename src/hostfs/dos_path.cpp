#include "hostfs/dos_path.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "charset/code_page_932.h"
#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

constexpr char kSeparator = '\\';

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool hasDrive(std::string_view name) {
  return name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
}

// The components of d:\data\map\ after the drive.
constexpr std::array<std::string_view, kDataDirectoryDepth> kDataDirectoryComponents = {"data",
                                                                                        "map"};

}  // namespace

bool isInDataDirectory(const DosPath& path) {
  if ((path.drive != 'd' && path.drive != 'D') ||
      path.components.size() < kDataDirectoryComponents.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kDataDirectoryComponents.size(); ++i) {
    if (!equalIgnoringAsciiCase(path.components[i], kDataDirectoryComponents[i], false)) {
      return false;
    }
  }
  return true;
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
  // Each component is taken whole once its end is found; a double-byte character's trail byte
  // is never a separator nor refused.
  // At most one component more than separators: room for all of them at once.
  path.components.reserve(
      static_cast<std::size_t>(std::count(name.begin(), name.end(), kSeparator)) + 1);
  std::size_t start = 2;
  for (std::size_t i = 2; i < name.size();) {
    std::size_t length = cp932CharacterLength(name, i);
    if (length == 1 && name[i] == kSeparator) {
      if (i > start) path.components.emplace_back(name.substr(start, i - start));
      start = i + 1;
    } else if (length == 1 && isForbiddenInName(static_cast<unsigned char>(name[i]))) {
      return OpenRefusal::kInvalidName;
    }
    i += length;
  }
  path.endsWithSeparator = start == name.size();
  if (start < name.size()) path.components.emplace_back(name.substr(start));
  return OpenRefusal::kNone;
}

}  // namespace ari2xls
