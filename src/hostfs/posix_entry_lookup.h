#ifndef ARI2XLS_HOSTFS_POSIX_ENTRY_LOOKUP_H_
#define ARI2XLS_HOSTFS_POSIX_ENTRY_LOOKUP_H_

#include <string>
#include <vector>

#include "hostfs/linux_folder_index.h"

namespace ari2xls {

/// The host path of `components` below a directory: joined with '/', "." when there are none.
std::string joinComponents(const std::vector<std::string>& components);
/// joinComponents() into `path`, whose storage it keeps where it is large enough.
void joinComponents(const std::vector<std::string>& components, std::string& path);

/// The host path below `root` under which `components` are found, each component looked up in
/// the directory its predecessors lead to: the component itself when an entry has exactly its
/// bytes (a link counts, whatever it leads to), else its first case variant as `folders` finds
/// it, else the component as given (it is missing, and the open that follows says so). Called
/// where the exact path is missing, so it starts at the first component that may be.
std::string pathIgnoringCase(int root, const std::vector<std::string>& components,
                             FolderIndex& folders);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_POSIX_ENTRY_LOOKUP_H_
