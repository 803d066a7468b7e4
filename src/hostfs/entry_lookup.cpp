#include "hostfs/entry_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// `directory`/`name`, or `name` alone in the root.
std::string childPath(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + '/' + name;
}

// Whether `path` below `root` names an entry, a link counting as itself. Only a missing entry is
// looked for under another case; any other failure is the open's to report.
bool entryExists(int root, const std::string& path) {
  struct stat status;
  return fstatat(root, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

std::string joinComponents(const std::vector<std::string>& components) {
  if (components.empty()) return ".";
  std::string path = components.front();
  for (std::size_t i = 1; i < components.size(); ++i) path.append(1, '/').append(components[i]);
  return path;
}

std::optional<std::string> caseVariantIn(int root, const std::string& directory,
                                         const std::string& name, bool codePage932) {
  int fd =
      openat(root, directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<DIR, DirectoryCloser> entries(fdopendir(fd));
  if (!entries) {
    ::close(fd);
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const dirent* entry = readdir(entries.get())) {
    std::string_view candidate(entry->d_name);
    // std::string compares bytes as unsigned char: this is byte order.
    if (equalIgnoringAsciiCase(candidate, name, codePage932) && (!first || candidate < *first)) {
      first = std::string(candidate);
    }
  }
  return first;
}

std::string pathIgnoringCase(int root, const std::vector<std::string>& components,
                             bool codePage932) {
  if (components.empty()) return ".";
  // Where the exact parent resolves, each of its components exists exactly, and only the last
  // one can be missing: the common case of a file about to be created.
  std::size_t first = 0;
  std::string directory;
  if (components.size() > 1) {
    std::vector<std::string> parent(components.begin(), components.end() - 1);
    std::string parentPath = joinComponents(parent);
    struct stat status;
    if (fstatat(root, parentPath.c_str(), &status, 0) == 0) {
      first = parent.size();
      directory = std::move(parentPath);
    }
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    const std::string& name = components[i];
    std::string found = name;
    if (!entryExists(root, childPath(directory, name))) {
      found = caseVariantIn(root, directory, name, codePage932).value_or(name);
    }
    directory = childPath(directory, found);
  }
  return directory;
}

}  // namespace ari2xls
