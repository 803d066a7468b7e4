#ifndef ARI2XLS_HOSTFS_DOS_PATH_H_
#define ARI2XLS_HOSTFS_DOS_PATH_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/host_file_system.h"

namespace ari2xls {

/// A DOS full path name taken apart: "d:\data\map\abc.ari" is drive 'd' with the components
/// "data", "map" and "abc.ari". Components are code page 932 bytes.
struct DosPath {
  char drive = 0;
  std::vector<std::string> components;  ///< empty components left out
  bool endsWithSeparator = false;       ///< ends in `\` or is the drive alone: a directory
};

/// How many components d:\data\map\ has after its drive: the first component of a name in it
/// that lies beneath the folder the data directory stands for.
inline constexpr std::size_t kDataDirectoryDepth = 2;

/// Whether `path` names d:\data\map\ or something in it; DOS names ignore the letter case.
bool isInDataDirectory(const DosPath& path);

/// The bytes refused in a name component, one flag a byte.
inline constexpr std::array<bool, 256> kForbiddenInName = [] {
  std::array<bool, 256> forbidden{};
  for (int c = 0; c < 0x20; ++c) forbidden[static_cast<std::size_t>(c)] = true;
  for (char c : std::string_view("<>:\"/|?*")) forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

/// Whether the single-byte character `c` is refused in a name component: one of
/// < > : " / | ? * or a byte 0x00 to 0x1F. Inline: every byte of every name is asked.
inline bool isForbiddenInName(unsigned char c) { return kForbiddenInName[c]; }

/// The full DOS path name of `name`, cut at its first NUL byte. A name with a drive and a root
/// ("d:\...") is already full and stays as it is; every drive's current directory is its root,
/// and a name without a drive is on drive D.
std::string dosFullPathName(std::string_view name);

/// Takes the full name `name` apart into `path`, cutting it at its first NUL byte: kNone, or
/// kInvalidName when it has no drive or a component holds one of < > : " / | ? * or a byte
/// 0x01 to 0x1F.
OpenRefusal parseDosPath(std::string_view name, DosPath& path);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_DOS_PATH_H_
