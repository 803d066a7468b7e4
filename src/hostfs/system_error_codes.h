#ifndef ARI2XLS_HOSTFS_SYSTEM_ERROR_CODES_H_
#define ARI2XLS_HOSTFS_SYSTEM_ERROR_CODES_H_

#include <cstdint>

namespace ari2xls {

/// The platform's system error code for memory running out (ENOMEM, or Windows'
/// ERROR_NOT_ENOUGH_MEMORY), for a failure the program meets itself and reports as the system
/// would.
uint32_t outOfMemoryError();

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_SYSTEM_ERROR_CODES_H_
