/*
 * Splits host paths by the Windows rules, forwarding to the shared windows... functions.
 */
#include "hostfs/host_path_names.h"

namespace ari2xls {

std::size_t hostNameStart(std::string_view path) { return windowsNameStart(path); }

std::string hostDirectoryOf(std::string_view path) { return windowsDirectoryOf(path); }

}  // namespace ari2xls
