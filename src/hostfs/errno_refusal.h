#ifndef ARI2XLS_HOSTFS_ERRNO_REFUSAL_H_
#define ARI2XLS_HOSTFS_ERRNO_REFUSAL_H_

#include "hostfs/host_file_system.h"

namespace ari2xls {

/// The refused open for the errno value `error` of a failed open(2); only kOther carries it as
/// the system error.
OpenResult refusalOfErrno(int error);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_ERRNO_REFUSAL_H_
