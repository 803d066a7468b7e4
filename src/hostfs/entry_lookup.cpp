#include "hostfs/entry_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "hostfs/code_page_932.h"

namespace ari2xls {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b, bool codePage932) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    if (codePage932 && cp932CharacterLength(a, i) == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
      i += 2;
      continue;
    }
    if (lower(a[i]) != lower(b[i])) return false;
    ++i;
  }
  return true;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

}  // namespace

std::string joinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

std::string entryNameIn(const std::string& directory, const std::string& name, bool codePage932) {
  struct stat status;
  // Only a missing entry is looked for under another case; any other failure is the open's.
  if (lstat(joinHostPath(directory, name).c_str(), &status) == 0 || errno != ENOENT) return name;
  std::unique_ptr<DIR, DirectoryCloser> entries(opendir(directory.c_str()));
  if (!entries) return name;
  std::optional<std::string> first;
  while (const dirent* entry = readdir(entries.get())) {
    std::string_view candidate(entry->d_name);
    // std::string compares bytes as unsigned char: this is byte order.
    if (equalIgnoringAsciiCase(candidate, name, codePage932) && (!first || candidate < *first)) {
      first = std::string(candidate);
    }
  }
  return first.value_or(name);
}

}  // namespace ari2xls
