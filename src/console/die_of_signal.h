#ifndef ARI2XLS_CONSOLE_DIE_OF_SIGNAL_H_
#define ARI2XLS_CONSOLE_DIE_OF_SIGNAL_H_

namespace ari2xls {

/// Ends the process by `signal` with its default action, also where the calling thread blocks
/// it, so that the caller sees 128 + N; by _exit(128 + N) should the signal not end it.
[[noreturn]] void dieOfSignal(int signal);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_DIE_OF_SIGNAL_H_
