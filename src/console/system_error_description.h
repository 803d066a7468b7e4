#ifndef ARI2XLS_CONSOLE_SYSTEM_ERROR_DESCRIPTION_H_
#define ARI2XLS_CONSOLE_SYSTEM_ERROR_DESCRIPTION_H_

#include <cstdint>
#include <string>

namespace ari2xls {

/// The system's description of the error number `code`, worded in the locale's language and
/// character set; empty where the system has no description of it.
std::string systemErrorDescription(uint32_t code);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_SYSTEM_ERROR_DESCRIPTION_H_
