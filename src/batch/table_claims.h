#ifndef ARI2XLS_BATCH_TABLE_CLAIMS_H_
#define ARI2XLS_BATCH_TABLE_CLAIMS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hostfs/folder_identity.h"

namespace ari2xls {

/// Which operand of a batch each table belongs to. The drive finds a name in any letter case,
/// so the data sets abc and ABC of one folder write one table: the first operand of such letter
/// case twins claims it, and a later one is told whose it is rather than overwrite it.
class TableClaims {
 public:
  /// Claims the table of the data set `baseName` (code page 932 bytes, at most 12) in the host
  /// directory `directory` for operand `index`: nullopt when the table is that operand's, else
  /// the index of the operand that claimed it first. A directory that cannot be looked at holds
  /// no table, and a directory reached by another path is the same directory. A directory is
  /// looked at when it is first given, and again only after another one: the same path given
  /// over and over counts as the folder it named then.
  std::optional<std::size_t> claim(std::size_t index, const std::string& directory,
                                   std::string_view baseName);
  /// The folder the last claim was made in, nullopt where it could not be looked at.
  std::optional<FolderIdentity> lastFolder() const {
    return lastKnown_ ? std::optional<FolderIdentity>(lastFolder_) : std::nullopt;
  }

 private:
  /// A table as the drive tells tables apart: its directory and its base name in one case.
  struct Table {
    FolderIdentity folder;          ///< the directory, whatever path reached it
    std::array<char, 12> folded{};  ///< the base name, ASCII letters in lower case
    std::uint8_t length = 0;        ///< the bytes of `folded` in use
    bool operator==(const Table& other) const = default;
  };
  /// Spreads tables over the map's buckets.
  struct TableHash {
    std::size_t operator()(const Table& table) const;
  };

  /// The first operand that claimed each table, by its index; a few bytes a data set, since a
  /// batch may hold a hundred thousand of them.
  std::unordered_map<Table, std::size_t, TableHash> owners_;
  /// The directory claimed in last, as given, and its identity: the operands of a batch come
  /// folder by folder, and the claims are made one at a time in operand order, so looking each
  /// folder up once rather than once an operand keeps a system call out of that one line.
  std::string lastDirectory_;
  FolderIdentity lastFolder_;
  bool lastKnown_ = false;  ///< lastDirectory_ and lastFolder_ hold a folder looked at
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_TABLE_CLAIMS_H_
