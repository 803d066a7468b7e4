#include "hostfs/posix_entry_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace ari2xls {
namespace {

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
  std::string path;
  joinComponents(components, path);
  return path;
}

void joinComponents(const std::vector<std::string>& components, std::string& path) {
  if (components.empty()) {
    path.assign(".");
    return;
  }
  // The whole length first, so that the path is allocated once at most.
  std::size_t length = components.size() - 1;
  for (const std::string& component : components) length += component.size();
  path.clear();
  path.reserve(length);
  path.append(components.front());
  for (std::size_t i = 1; i < components.size(); ++i) path.append(1, '/').append(components[i]);
}

std::string pathIgnoringCase(int root, const std::vector<std::string>& components,
                             FolderIndex& folders) {
  if (components.empty()) return ".";
  // Where the exact parent resolves, each of its components exists exactly, and only the last
  // one can be missing: the common case of a file about to be created. A name directly in the
  // root has the root for its parent, so that it is answered from what is known of the root's
  // folder as well (the batch front end makes the data directory the root).
  std::size_t first = 0;
  std::string directory;
  struct stat status;
  const struct stat* directoryStatus = nullptr;
  if (components.size() > 1) {
    std::vector<std::string> parent(components.begin(), components.end() - 1);
    std::string parentPath = joinComponents(parent);
    if (fstatat(root, parentPath.c_str(), &status, 0) == 0) {
      first = parent.size();
      directory = std::move(parentPath);
      directoryStatus = &status;
    }
  } else if (fstatat(root, ".", &status, 0) == 0) {
    directoryStatus = &status;
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    const std::string& name = components[i];
    std::string found = name;
    if (directoryStatus != nullptr) {
      // The folder the name is missing from: what is known of it answers without a look.
      found = folders.entryNameIn(root, directory, name, directoryStatus).value_or(name);
    } else if (!entryExists(root, childPath(directory, name))) {
      found = folders.caseVariantIn(root, directory, name).value_or(name);
    }
    directory = childPath(directory, found);
    directoryStatus = nullptr;
  }
  return directory;
}

}  // namespace ari2xls
