#include "window/close_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace ari2xls {
namespace {

sigset_t closeSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void blockCloseSignals() {
  sigset_t set = closeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A write to a closed pipe or past the file size limit fails with its errno instead.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void watchCloseSignals(std::function<void(int signal)> onSignal) {
  std::thread([onSignal = std::move(onSignal)] {
    sigset_t set = closeSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) onSignal(signal);
    }
  }).detach();
}

}  // namespace ari2xls
