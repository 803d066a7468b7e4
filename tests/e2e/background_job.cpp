/*
 * Runs a program as a background job through two forks: the test forks a session leader, which
 * takes the pseudo-terminal and forks the job. The leader waits for the job and sends a record for
 * its start, each stop and its end through one pipe; after a stop it blocks until a byte comes
 * through the other. On the test's side pump() alone reads the screen and the records, and the
 * waiting methods work from the state it leaves. A stopped job therefore needs bringToForeground()
 * before finish() can see it end.
 */
#include "e2e/background_job.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace e2e {
namespace {

/// What the session leader tells the test, one record a write (a pipe keeps it whole).
struct Report {
  // kStarted is written before the first wait, so the job's id reaches the test ahead of any stop
  // or end.
  enum Kind : int { kStarted, kStopped, kEnded };
  Kind kind;
  int value;  ///< the job's process id, the signal that stopped it, or its wait status
};

/// The session leader's side, in the forked child: only calls that are safe after a fork.
[[noreturn]] void leadSession(int slave, bool tostop, char* const* argv, char* const* environment,
                              const char* workingDirectory, int reports, int commands) {
  // Bringing the job to the foreground from the background must not stop the leader itself.
  signal(SIGTTOU, SIG_IGN);
  // A new session has no controlling terminal, which TIOCSCTTY requires; the leader's own group
  // then becomes the foreground one.
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
  termios settings{};
  if (tcgetattr(slave, &settings) != 0) _exit(126);
  if (tostop) {
    settings.c_lflag |= TOSTOP;
  } else {
    settings.c_lflag &= ~TOSTOP;
  }
  if (tcsetattr(slave, TCSANOW, &settings) != 0) _exit(126);

  pid_t job = fork();
  if (job < 0) _exit(126);
  if (job == 0) {
    // A process group of its own, not the terminal's foreground one, before the program runs.
    setpgid(0, 0);
    // The copies made by dup2 stay open across execve, while the pipe ends are close-on-exec and
    // never reach the program.
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    // Ignored signals stay ignored across execve; with the leader's SIGTTOU setting the job could
    // write from the background without being stopped.
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGCHLD, SIGTTOU, SIGTTIN, SIGTSTP})
      signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(workingDirectory) == 0) execve(argv[0], argv, environment);
    // A failed chdir or execve thus shows up as a job that ended with exit status 127.
    _exit(127);
  }
  // Both sides set the group, so it holds whichever runs first; the result is ignored because the
  // call fails once the job has executed its program.
  setpgid(job, job);
  Report started{Report::kStarted, job};
  if (write(reports, &started, sizeof started) != sizeof started) _exit(126);
  for (;;) {
    int status = 0;
    // Without WUNTRACED only the job's end would be returned, not its stops.
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      Report stopped{Report::kStopped, WSTOPSIG(status)};
      char command = 0;
      if (write(reports, &stopped, sizeof stopped) != sizeof stopped ||
          read(commands, &command, 1) != 1) {
        // The test's side is gone, so nobody can resume the job; the next waitpid collects the
        // killed job.
        kill(job, SIGKILL);
        continue;
      }
      // The foreground comes first: a job continued while still in the background could be stopped
      // again by the same terminal access.
      tcsetpgrp(slave, job);
      kill(-job, SIGCONT);
      continue;
    }
    Report ended{Report::kEnded, status};
    _exit(write(reports, &ended, sizeof ended) == sizeof ended ? 0 : 126);
  }
}

}  // namespace

BackgroundJob::BackgroundJob(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment,
                             const std::string& workingDirectory, bool tostop) {
  // Built before the fork, so the child has no memory to allocate.
  std::vector<char*> argvPointers = nullTerminatedPointers(argv);
  std::vector<char*> envPointers = nullTerminatedPointers(environment);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;

  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
    throw std::system_error(errno, std::generic_category(), "openpty");
  int reportPipe[2], commandPipe[2];
  if (pipe2(reportPipe, O_CLOEXEC) != 0 || pipe2(commandPipe, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  leader_ = fork();
  if (leader_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (leader_ == 0) {
    close(master_);
    close(reportPipe[0]);
    // With its own copy of the write end open, the leader would never see the end of the command
    // pipe.
    close(commandPipe[1]);
    leadSession(slave, tostop, argvPointers.data(), envPointers.data(), workingDirectory.c_str(),
                reportPipe[1], commandPipe[0]);
  }
  // While this side held the slave or the report pipe's write end, neither the screen nor the
  // reports could come to an end.
  close(slave);
  close(reportPipe[1]);
  close(commandPipe[0]);
  reports_ = reportPipe[0];
  commands_ = commandPipe[1];
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // A read that finds nothing gives EAGAIN instead of blocking pump() past its deadline.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

BackgroundJob::~BackgroundJob() {
  // Once the end is reported the leader has reaped the job, and its process id may belong to
  // another process.
  if (job_ > 0 && !ended_) kill(job_, SIGKILL);
  if (leader_ > 0) {
    kill(leader_, SIGKILL);
    int status = 0;
    reapChild(leader_, true, &status);
  }
  for (int fd : {master_, reports_, commands_}) {
    if (fd >= 0) close(fd);
  }
}

bool BackgroundJob::pump(Clock::time_point deadline) {
  while (reports_ >= 0 || master_ >= 0) {
    auto now = Clock::now();
    if (now >= deadline) return false;
    // poll skips negative descriptors and clears their revents, so a closed side can stay in the
    // array.
    pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
    // 0.4 ms left rounds down to 0 and is raised to 1, which avoids a busy loop; 3000 ms becomes
    // 50.
    int waitMs = static_cast<int>(std::clamp<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 1, 50));
    if (poll(fds, 2, waitMs) <= 0) continue;
    if (master_ >= 0 && fds[0].revents != 0) {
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
    if (reports_ >= 0 && fds[1].revents != 0) {
      Report report{};
      // A short read means the leader has closed its end; the loop goes on for the rest of the
      // screen.
      if (read(reports_, &report, sizeof report) != sizeof report) {
        close(reports_);
        reports_ = -1;
        continue;
      }
      switch (report.kind) {
        case Report::kStarted:
          job_ = report.value;
          continue;
        case Report::kStopped:
          stopSignal_ = report.value;
          // Returns at once, so screen_ may still lack output written before the stop.
          return true;
        case Report::kEnded:
          ended_ = true;
          waitStatus_ = report.value;
          return true;
      }
    }
  }
  return false;
}

int BackgroundJob::waitForStop(std::chrono::milliseconds limit) {
  if (ended_) return 0;
  if (!pump(Clock::now() + limit)) {
    ADD_FAILURE() << "the job neither stopped nor ended within " << limit.count() << " ms";
    return 0;
  }
  return ended_ ? 0 : stopSignal_;
}

void BackgroundJob::bringToForeground() {
  // The leader checks only that a byte came, not which. One sent while the job runs stays in the
  // pipe and resumes it at its next stop.
  char command = 'f';
  if (write(commands_, &command, 1) != 1) ADD_FAILURE() << "the session leader is gone";
}

RunResult BackgroundJob::finish(std::chrono::milliseconds limit) {
  RunResult result;
  // One deadline covers both the wait for the end and the reading of the remaining screen.
  auto deadline = Clock::now() + limit;
  while (!ended_) {
    if (!pump(deadline)) break;
    if (!ended_) {
      ADD_FAILURE() << "the job stopped again, by signal " << stopSignal_;
      break;
    }
  }
  // The rest of the screen: the terminal reports its end once the leader has closed it too.
  while (ended_ && master_ >= 0 && pump(deadline)) {
  }
  if (!ended_) {
    result.timedOut = true;
    if (job_ > 0) kill(job_, SIGKILL);
    ADD_FAILURE() << "the job did not end within " << limit.count() << " ms; killed";
  }
  result.out = screen_;
  // waitStatus_ starts as 0, which would read as a normal exit with status 0, so it counts only
  // once ended_ is set.
  if (ended_ && WIFEXITED(waitStatus_)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(waitStatus_);
  } else if (ended_ && WIFSIGNALED(waitStatus_)) {
    result.termSignal = WTERMSIG(waitStatus_);
  }
  return result;
}

}  // namespace e2e
