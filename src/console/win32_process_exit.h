#ifndef ARI2XLS_CONSOLE_WIN32_PROCESS_EXIT_H_
#define ARI2XLS_CONSOLE_WIN32_PROCESS_EXIT_H_

#include <cstdint>

namespace ari2xls {

/// The exit status of a process whose console was closed while its run was still going: by
/// Ctrl-C, Ctrl-Break, the closing of its window, log-off or shutdown. It is the status that the
/// system's own handling of those events gives every console program (STATUS_CONTROL_C_EXIT).
constexpr uint32_t kConsoleClosedStatus = 0xC000013A;

/// Ends the process at once with `status`, whatever its other threads are doing: nothing runs
/// at the exit (no handlers, no library clean-up that could wait on a lock they hold). What was
/// written has been handed to the system already; nothing is buffered.
[[noreturn]] void exitProcessNow(uint32_t status);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_PROCESS_EXIT_H_
