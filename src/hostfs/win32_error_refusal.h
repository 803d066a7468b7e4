#ifndef ARI2XLS_HOSTFS_WIN32_ERROR_REFUSAL_H_
#define ARI2XLS_HOSTFS_WIN32_ERROR_REFUSAL_H_

#include <cstdint>

#include "hostfs/host_file_system.h"

namespace ari2xls {

/// The refused open for the Windows error code `error` (GetLastError) of a failed open; only
/// kOther carries it as the system error.
OpenResult refusalOfWindowsError(uint32_t error);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_WIN32_ERROR_REFUSAL_H_
