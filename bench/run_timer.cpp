// Times whole runs of a program: ari2xls_run_timer RUNS STDIN STDOUT STDERR PROGRAM [ARG...]
// starts PROGRAM RUNS times, one after the other, with its standard streams opened on the three
// files and the environment inherited, and prints the fastest and the median wall time of a run
// in nanoseconds, the exit status the runs ended with and the largest peak resident set of a run
// in KiB: "MIN MEDIAN STATUS MAXRSS". Each run is
// measured from the spawn to its end, so a process's start-up and exit count, as they do for a
// script that calls it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

/// Prints how to call the program and exits with status 2.
[[noreturn]] void usage() {
  std::fputs("usage: ari2xls_run_timer RUNS STDIN STDOUT STDERR PROGRAM [ARG...]\n", stderr);
  std::exit(2);
}

/// One run: the wall time in nanoseconds, the exit status (-1 when it died of a signal) and the
/// peak resident set in KiB.
struct Run {
  long long nanoseconds;
  int status;
  long maxRssKib;
};

/// Starts `argv` with its streams on the three files and waits for its end.
Run runOnce(char** argv, const char* in, const char* out, const char* err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "ari2xls_run_timer: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int wstatus = 0;
  rusage usage{};
  while (wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count(),
          WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) usage();
  int runs = std::atoi(argv[1]);
  if (runs < 1) usage();
  std::vector<long long> times;
  int status = 0;
  long maxRssKib = 0;
  for (int i = 0; i < runs; ++i) {
    Run run = runOnce(argv + 5, argv[2], argv[3], argv[4]);
    if (i > 0 && run.status != status) {
      std::fprintf(stderr, "ari2xls_run_timer: the runs ended differently (%d, %d)\n", status,
                   run.status);
      return 1;
    }
    status = run.status;
    times.push_back(run.nanoseconds);
    maxRssKib = std::max(maxRssKib, run.maxRssKib);
  }
  std::sort(times.begin(), times.end());
  std::printf("%lld %lld %d %ld\n", times.front(), times[times.size() / 2], status, maxRssKib);
  return 0;
}
