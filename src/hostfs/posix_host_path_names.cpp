/*
 * Splits host paths by delegating to the POSIX variants of both functions.
 */
#include "hostfs/host_path_names.h"

namespace ari2xls {

std::size_t hostNameStart(std::string_view path) { return posixNameStart(path); }

std::string hostDirectoryOf(std::string_view path) { return posixDirectoryOf(path); }

}  // namespace ari2xls
