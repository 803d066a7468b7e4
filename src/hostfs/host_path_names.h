#ifndef ARI2XLS_HOSTFS_HOST_PATH_NAMES_H_
#define ARI2XLS_HOSTFS_HOST_PATH_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ari2xls {

// A host path given on the command line is taken apart into the folder it names a file in and
// that file's name. POSIX paths separate folders by '/' only; Windows paths by '/' and '\', and
// "X:" before a name is the current folder of drive X. A Windows path is code page 932 bytes, in
// which a trail byte of 5C is part of its character and no backslash.

/// Where the last name of the POSIX path `path` begins: after its last '/', or 0.
std::size_t posixNameStart(std::string_view path);
/// The folder the POSIX path `path` names its last name in: "." where it names none, "/" for a
/// name in the root, else the path up to its last '/'.
std::string posixDirectoryOf(std::string_view path);

/// Where the last name of the Windows path `path` begins: after its last '/' or '\' or after
/// the "X:" of a drive, or 0.
std::size_t windowsNameStart(std::string_view path);
/// The folder the Windows path `path` names its last name in: "." where it names none, the root
/// with its separator ("\", "X:\"), "X:" for the current folder of a drive, else the path up to
/// its last separator.
std::string windowsDirectoryOf(std::string_view path);

/// posixNameStart() or windowsNameStart(), as the host built for separates folders.
std::size_t hostNameStart(std::string_view path);
/// posixDirectoryOf() or windowsDirectoryOf(), as the host built for separates folders.
std::string hostDirectoryOf(std::string_view path);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_HOST_PATH_NAMES_H_
