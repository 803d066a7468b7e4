#include "console/die_of_signal.h"

#include <signal.h>

#include "console/win32_process_exit.h"

namespace ari2xls {

// Windows has no death by a signal that a caller could see. The signals that close a console
// (SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break, SIGTERM for the window closed, log-off and
// shutdown) end the process with the status the system gives a console program that those events
// end; any other with 128 + N, as a POSIX shell would show it.
void dieOfSignal(int signal) {
  if (signal == SIGINT || signal == SIGBREAK || signal == SIGTERM)
    exitProcessNow(kConsoleClosedStatus);
  exitProcessNow(128 + static_cast<uint32_t>(signal));
}

}  // namespace ari2xls
