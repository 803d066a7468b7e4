#include "e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace e2e {

TerminalSession::TerminalSession(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment,
                                 const std::string& workingDirectory) {
  // Everything the child needs is prepared before the fork: after it only calls that are safe
  // in a forked child are made.
  std::vector<char*> argvPointers = nullTerminatedPointers(argv);
  std::vector<char*> envPointers = nullTerminatedPointers(environment);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;

  // The kernel's default terminal settings: canonical input with echo, Enter as CR turned into
  // LF, Ctrl-D as end of file, Ctrl-C as SIGINT, LF shown as CR LF.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
  if (pid_ == 0) {
    // The test binary ignores SIGPIPE; the converter starts with every default.
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGCHLD}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(workingDirectory.c_str()) == 0)
      execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
}

void TerminalSession::type(std::string_view keys) {
  while (!keys.empty() && master_ >= 0) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;  // the terminal is gone
    } else {
      pump(Clock::now() + std::chrono::milliseconds(5), [] { return false; });
    }
  }
}

void TerminalSession::reap(bool block) {
  if (ended_ || pid_ <= 0) return;
  ended_ = reapChild(pid_, block, &waitStatus_);
}

template <typename Done>
void TerminalSession::pump(Clock::time_point deadline, Done done) {
  while (!done()) {
    reap(false);
    if (ended_ && master_ < 0) return;
    auto now = Clock::now();
    if (now >= deadline) return;
    if (master_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    pollfd fd{master_, POLLIN, 0};
    // Short slices so that an ended process is reaped promptly.
    int waitMs = static_cast<int>(std::clamp<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 1, 5));
    if (poll(&fd, 1, waitMs) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      screen_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // EIO: every process holding the terminal has closed it.
      close(master_);
      master_ = -1;
    }
  }
}

bool TerminalSession::waitForScreen(std::string_view needle, std::chrono::milliseconds limit,
                                    size_t from) {
  auto found = [&] {
    return screen_.size() >= from && screen_.find(needle, from) != std::string::npos;
  };
  pump(Clock::now() + limit, found);
  return found();
}

bool TerminalSession::stillRunningAfter(std::chrono::milliseconds duration) {
  pump(Clock::now() + duration, [&] { return ended_; });
  reap(false);
  return !ended_;
}

RunResult TerminalSession::finish(std::chrono::milliseconds limit) {
  RunResult result;
  pump(Clock::now() + limit, [&] { return ended_ && master_ < 0; });
  reap(false);
  if (!ended_) {
    kill(pid_, SIGKILL);
    reap(true);
    result.timedOut = true;
    ADD_FAILURE() << "ari2xls did not end within " << limit.count() << " ms; killed";
  }
  result.out = screen_;
  if (!result.timedOut) {
    if (WIFEXITED(waitStatus_)) {
      result.exited = true;
      result.exitStatus = WEXITSTATUS(waitStatus_);
    } else if (WIFSIGNALED(waitStatus_)) {
      result.termSignal = WTERMSIG(waitStatus_);
    }
  }
  return result;
}

}  // namespace e2e
