#include "hostfs/host_path_names.h"

#include "charset/code_page_932.h"

namespace ari2xls {
namespace {

bool isWindowsSeparator(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Whether `path` starts with a drive letter and its colon.
bool hasDrive(std::string_view path) {
  return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
}

}  // namespace

std::size_t posixNameStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string posixDirectoryOf(std::string_view path) {
  std::size_t start = posixNameStart(path);
  if (start == 0) return ".";
  return std::string(path.substr(0, start == 1 ? 1 : start - 1));
}

std::size_t windowsNameStart(std::string_view path) {
  std::size_t start = hasDrive(path) ? 2 : 0;
  // Characters, not bytes: the trail byte of a double-byte character is never a separator.
  for (std::size_t i = start; i < path.size(); i += cp932CharacterLength(path, i)) {
    if (isWindowsSeparator(path[i])) start = i + 1;
  }
  return start;
}

std::string windowsDirectoryOf(std::string_view path) {
  std::size_t start = windowsNameStart(path);
  if (start == 0) return ".";
  std::string_view prefix = path.substr(0, start);
  // "X:" alone is the drive's current folder; a root keeps its separator, which makes it one.
  if (!isWindowsSeparator(prefix.back())) return std::string(prefix);
  std::string_view folder = prefix.substr(0, prefix.size() - 1);
  if (folder.empty() || (folder.size() == 2 && hasDrive(folder))) return std::string(prefix);
  return std::string(folder);
}

}  // namespace ari2xls
