#ifndef ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_
#define ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_

#include <optional>
#include <string>
#include <vector>

namespace ari2xls {

/// The host path of `components` below a directory: joined with '/', "." when there are none.
std::string joinComponents(const std::vector<std::string>& components);

/// The first entry in byte order of the directory `directory` (a host path below the directory
/// descriptor `root`, "" for `root` itself) that differs from `name` only in ASCII letter case,
/// or nullopt when there is none or the directory cannot be read. With `codePage932` the host
/// names are code page 932 bytes, whose trail bytes are never letters.
std::optional<std::string> caseVariantIn(int root, const std::string& directory,
                                         const std::string& name, bool codePage932);

/// The host path below `root` under which `components` are found, each component looked up in
/// the directory its predecessors lead to: the component itself when an entry has exactly its
/// bytes (a link counts, whatever it leads to), else its first case variant (see
/// caseVariantIn()), else the component as given (it is missing, and the open that follows says
/// so). Called where the exact path is missing, so it starts at the first component that may be.
std::string pathIgnoringCase(int root, const std::vector<std::string>& components,
                             bool codePage932);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_
