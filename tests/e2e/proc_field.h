#ifndef ARI2XLS_TESTS_E2E_PROC_FIELD_H_
#define ARI2XLS_TESTS_E2E_PROC_FIELD_H_

#include <sys/types.h>

#include <optional>
#include <string>

namespace e2e {

/// The value of a "Name: value" line of the /proc file `file` of the process `pid` (VmHWM of
/// "status" in KiB, rchar of "io"), or nothing.
std::optional<long long> procField(pid_t pid, const std::string& file, const std::string& name);

/// How many inotify watches the process `pid` holds now, over all its inotify instances, or
/// nothing when its descriptors cannot be looked at.
std::optional<long long> inotifyWatchCount(pid_t pid);

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_PROC_FIELD_H_
