#include "console/posix_terminal_console.h"

#include <unistd.h>

#include "console/die_of_signal.h"
#include "console/program_base_name.h"

namespace ari2xls {
namespace {

// The signals that close the console: the terminal hung up, Ctrl-C, a plain kill.
constexpr int kCloseSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t consoleSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCloseSignals) sigaddset(&set, signal);
  sigaddset(&set, TerminalConsole::kWakeSignal);
  return set;
}

[[noreturn]] void blockForever() {
  // Every signal this thread could wake for is blocked; the process ends from the main thread.
  for (;;) ::pause();
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalConsoleSetup setup)
    : TerminalConsoleBase(setup, setup.hostCodeset) {}

bool TerminalConsole::inputIsTyped() { return ::isatty(setup().inputFd) == 1; }

void TerminalConsole::requestClose() {
  if (!running()) endProcess(0);
  if (pthread_equal(pthread_self(), mainThread_)) endProcess(0);
  closeRequested_.store(true);
  pthread_kill(mainThread_, kWakeSignal);
  blockForever();
}

std::string TerminalConsole::programName() {
  // The path is in the host's character set; the program's texts are code page 932.
  return converter().fromHost(programBaseName(setup().programPath));
}

void TerminalConsole::prepareRun() {
  // A closed pipe on stdout is a failed write (EPIPE), and a file grown to the file-size limit
  // a failed write (EFBIG), not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // Blocked before the program's thread starts, so that it inherits the mask and every console
  // signal reaches the main thread's wait.
  sigset_t set = consoleSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  mainThread_ = pthread_self();
}

void TerminalConsole::waitForClose() {
  sigset_t set = consoleSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kWakeSignal) {
      // A wake signal sent from outside is not a close.
      if (closeRequested_.load()) endProcess(0);
      continue;
    }
    endProcess(signal);
  }
}

void TerminalConsole::endProcess(int signal) {
  runCloseHandler();
  int status = runStatus();
  if (signal == 0 || status >= 0) {
    // A close before the run has ended has no status of its own; it must not look like success.
    ::_exit(status >= 0 ? status : 1);
  }
  // The run was still going: end by the signal itself, so the caller sees 128 + N.
  dieOfSignal(signal);
}

}  // namespace ari2xls
