/*
 * Answers questions about a descriptor's terminal by asking the system afresh at each call.
 */
#include "console/posix_terminal_facts.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace ari2xls {

bool PosixTerminalFacts::isTerminal() { return ::isatty(fd_) == 1; }

bool PosixTerminalFacts::inForeground() {
  pid_t group = ::tcgetpgrp(fd_);
  // ENOTTY, when this is not the controlling terminal, counts as foreground; any other failure
  // does not.
  return group == -1 ? errno == ENOTTY : group == ::getpgrp();
}

bool PosixTerminalFacts::passesBackgroundOutput() {
  struct termios settings {};
  return ::tcgetattr(fd_, &settings) == 0 && (settings.c_lflag & TOSTOP) == 0;
}

std::size_t PosixTerminalFacts::columns() {
  struct winsize size {};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

}  // namespace ari2xls
