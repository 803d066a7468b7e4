#ifndef ARI2XLS_CONSOLE_PROGRAM_BASE_NAME_H_
#define ARI2XLS_CONSOLE_PROGRAM_BASE_NAME_H_

#include <string>
#include <string_view>

namespace ari2xls {

/// The name shown for a program started by `path`: no directory, no extension, "Marlow" when
/// nothing is left.
std::string programBaseName(std::string_view path);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_PROGRAM_BASE_NAME_H_
