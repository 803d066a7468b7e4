/*
 * Finds the owner of a table through a map keyed by the folder's identity and the base name in
 * lower case. A claim settles the folder first, from the last lookup or a new one, then folds the
 * name and tries to insert the key; the first index in stays.
 */
#include "batch/table_claims.h"

#include <functional>

#include "charset/code_page_932.h"
#include "hostfs/folder_identity.h"

namespace ari2xls {

std::size_t TableClaims::TableHash::operator()(const Table& table) const {
  std::size_t hash =
      std::hash<std::string_view>()(std::string_view(table.folded.data(), table.length));
  for (std::size_t part : {static_cast<std::size_t>(table.folder.volume),
                           static_cast<std::size_t>(table.folder.node)}) {
    hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

std::optional<std::size_t> TableClaims::claim(std::size_t index, const std::string& directory,
                                              std::string_view baseName) {
  if (!lastKnown_ || directory != lastDirectory_) {
    std::optional<FolderIdentity> folder = folderIdentity(directory);
    // False after a failed lookup, so the next claim looks again even at the same path, and
    // lastFolder() gives nullopt.
    lastKnown_ = folder.has_value();
    if (!folder) return std::nullopt;
    lastDirectory_ = directory;
    lastFolder_ = *folder;
  }
  if (baseName.size() > Table{}.folded.size()) return std::nullopt;
  Table table;
  table.folder = lastFolder_;
  table.length = static_cast<std::uint8_t>(baseName.size());
  // The trail byte of a double-byte character is no letter ("ア" is 83 41): it keeps its case,
  // as the drive's lookup keeps it.
  for (std::size_t i = 0; i < baseName.size();) {
    std::size_t length = cp932CharacterLength(baseName, i);
    char c = baseName[i];
    table.folded[i] = length == 1 && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (length == 2) table.folded[i + 1] = baseName[i + 1];
    i += length;
  }
  // An existing key keeps its index: after Abc from operand 3, ABC from operand 7 folds to abc as
  // well and gets 3 back.
  auto [owner, added] = owners_.try_emplace(table, index);
  if (added) return std::nullopt;
  return owner->second;
}

}  // namespace ari2xls
