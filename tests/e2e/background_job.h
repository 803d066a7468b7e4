#ifndef ARI2XLS_TESTS_E2E_BACKGROUND_JOB_H_
#define ARI2XLS_TESTS_E2E_BACKGROUND_JOB_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/e2e_harness.h"

namespace e2e {

/// A process started in the background of a pseudo-terminal of its own, as a shell with job
/// control starts `command &`: a session leader holds the terminal with its own process group in
/// the foreground, and the process runs in a group of its own. The test sees each stop of the job
/// and decides when it is brought to the foreground, as `fg` does.
class BackgroundJob {
 public:
  /// Starts argv[0] with exactly `environment` in `workingDirectory`; with `tostop`, the terminal
  /// stops a background process that writes to it (stty tostop).
  BackgroundJob(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::string& workingDirectory, bool tostop);
  /// Kills the job and its session leader if they still run.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  /// Reads the screen until the job stops or ends: the signal that stopped it, or 0 once it has
  /// ended (or the limit passed, which fails the test).
  int waitForStop(std::chrono::milliseconds limit = kRunTimeout);
  /// Brings the stopped job to the terminal's foreground and lets it go on.
  void bringToForeground();
  /// Reads until the job has ended, killing it (and failing the test) at the limit; `out` of the
  /// result is the whole screen.
  RunResult finish(std::chrono::milliseconds limit = kRunTimeout);
  /// Everything shown on the terminal so far, line ends as "\r\n".
  const std::string& screen() const { return screen_; }

 private:
  using Clock = std::chrono::steady_clock;
  /// Reads the screen and the leader's reports until one report has come, the leader is gone, or
  /// the deadline; whether a report came.
  bool pump(Clock::time_point deadline);

  pid_t leader_ = -1;   ///< the session leader, -1 if none
  pid_t job_ = -1;      ///< the job, once the leader has told it
  int master_ = -1;     ///< our side of the pseudo-terminal
  int reports_ = -1;    ///< the leader's reports: a stop or the job's end
  int commands_ = -1;   ///< our commands to the leader: bring the job to the foreground
  bool ended_ = false;  ///< the job has ended
  int waitStatus_ = 0;  ///< its wait status once ended
  int stopSignal_ = 0;  ///< the signal of the last stop reported
  std::string screen_;  ///< what the terminal showed
};

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_BACKGROUND_JOB_H_
