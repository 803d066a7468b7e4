#ifndef ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_
#define ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_

#include <string>

namespace ari2xls {

/// The host path `directory`/`name`, with a single `/` between them.
std::string joinHostPath(const std::string& directory, const std::string& name);

/// The name under which the entry `name` of the host directory `directory` is found: `name`
/// itself when an entry has exactly these bytes, else the first entry in byte order that
/// differs from it only in ASCII letter case, else `name` (the entry is missing, or the
/// directory cannot be read, and the open that follows says so). With `codePage932` the host
/// names are code page 932 bytes, whose trail bytes are never letters.
std::string entryNameIn(const std::string& directory, const std::string& name, bool codePage932);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_ENTRY_LOOKUP_H_
