/*
 * Ends the process by the signal's default action.
 */
#include "console/die_of_signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace ari2xls {

void dieOfSignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  // A signal blocked until now is pending after raise() and is delivered here.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);
}

}  // namespace ari2xls
