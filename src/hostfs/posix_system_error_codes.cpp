/*
 * Answers with the constant ENOMEM, leaving errno itself unread and unchanged.
 */
#include <cerrno>

#include "hostfs/system_error_codes.h"

namespace ari2xls {

uint32_t outOfMemoryError() { return ENOMEM; }

}  // namespace ari2xls
