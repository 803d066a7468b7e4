/*
 * Supplies the Windows error code for exhausted memory to platform-neutral callers.
 */
#include <windows.h>

#include "hostfs/system_error_codes.h"

namespace ari2xls {

uint32_t outOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

}  // namespace ari2xls
