// Memory bounded by the work, not by the files: a huge raw channel file, a line of 256 MiB
// before the values and a companion file with a 256 MiB first line are each converted right,
// with a peak resident set of at most 8 MiB, and what need not be read is not read.
//
// The files are built in the test's temporary drive, streamed in chunks (never held in
// memory), and removed with it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

/// The bound on the converter's peak resident set size.
constexpr long kPeakRssLimitKiB = 8 * 1024;

/// Whether the build runs under AddressSanitizer (the converter is built with the same flags as
/// the tests), whose shadow memory makes the resident set no measure of the converter's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
/// The size of the sparse raw channel file.
constexpr off_t kHugeFileSize = off_t{1} << 30;
/// The length of the long lines.
constexpr off_t kLongLineLength = off_t{256} << 20;
/// What a run may read in all when the long parts of its files are never read: the two
/// readings of the raw channel file and the companion file through their input windows, the
/// typed lines and the program's own start-up, with room to spare.
constexpr long long kSmallReadLimit = 4LL << 20;
/// The longest a run may take before it is killed and the test fails; far above what a run
/// needs, so that a slow machine never fails it.
constexpr std::chrono::seconds kRunLimit{60};

/// Throws with the errno text when a system call failed.
void check(bool ok, const char* what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

/// One conversion whose memory and input were measured once the data set was done.
struct MeasuredRun {
  std::string out;             ///< everything written to stdout
  std::string err;             ///< everything written to stderr
  int exitStatus = -1;         ///< the exit status, -1 if the process did not exit
  long peakRssKiB = -1;        ///< VmHWM at the continue prompt, -1 if unknown
  long long bytesRead = -1;    ///< rchar at the continue prompt, -1 if unknown
  bool reachedPrompt = false;  ///< the continue prompt appeared in time
};

/// The value of a "Name: value" line of a /proc file, or nothing.
std::optional<long long> procField(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return std::nullopt;
}

/// Reads once from a pipe that poll found ready into `sink`; false at the end of the pipe.
bool drainOnce(int fd, std::string& sink) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    sink.append(buffer, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && errno == EINTR;
}

class BoundedMemoryTest : public E2eTest {
 protected:
  /// Appends `bytes` to a file in d:\data\map\.
  void appendText(const std::string& name, const std::string& bytes) const {
    std::ofstream file(mapPath(name), std::ios::binary | std::ios::app);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + mapPath(name));
  }
  /// Appends `count` bytes `fill` to a file in d:\data\map\, one MiB at a time.
  void appendFill(const std::string& name, char fill, off_t count) const {
    const std::string chunk(1 << 20, fill);
    std::ofstream file(mapPath(name), std::ios::binary | std::ios::app);
    for (off_t left = count; left > 0;) {
      auto n = static_cast<std::streamsize>(std::min<off_t>(left, chunk.size()));
      file.write(chunk.data(), n);
      left -= n;
    }
    if (!file) throw std::runtime_error("cannot write " + mapPath(name));
  }

  /// Converts the data set `base` and ends the run. The converter's peak resident set (VmHWM)
  /// and its bytes read (rchar) are taken at the continue prompt, when the data set is done and
  /// the process still runs. The ru_maxrss of wait4 would be no measure: the kernel folds the
  /// resident set of the test process the child was started from into it at the exec.
  MeasuredRun convert(const std::string& base) const {
    int in[2], out[2], err[2];
    check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
          "pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory().c_str());
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Default dispositions, whatever the test binary has set for itself (it ignores SIGPIPE).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string binary = ARI2XLS_BINARY;
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {"LC_ALL=C",
                                            std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                            "ARI2XLS_DRIVE_D=" + driveRoot()};
    std::vector<char*> argv = {binary.data(), nullptr};
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
      close(in[1]);
      close(out[0]);
      close(err[0]);
      throw std::system_error(rc, std::generic_category(), "posix_spawn " + binary);
    }

    MeasuredRun run;
    const std::string typed = base + "\n";
    check(write(in[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()), "write");
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    // Moves both outputs into `run` until `done` holds, both pipes have ended or the deadline
    // has passed. The outputs are small, so neither pipe fills up while the other is read.
    int fds[2] = {out[0], err[0]};
    std::string* sinks[2] = {&run.out, &run.err};
    auto pump = [&](auto done) {
      while (!done() && (fds[0] >= 0 || fds[1] >= 0)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(polled, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
          if (fds[i] >= 0 && polled[i].revents != 0 && !drainOnce(fds[i], *sinks[i])) {
            close(fds[i]);
            fds[i] = -1;
          }
        }
      }
    };
    // The data set is done at the continue prompt; a failure shows the end-of-run question.
    const std::string prompt = continuePromptLine();
    pump([&] {
      return run.out.find(prompt) != std::string::npos ||
             run.err.find("[y/N]") != std::string::npos;
    });
    run.reachedPrompt = run.out.find(prompt) != std::string::npos;
    if (run.reachedPrompt) {
      run.peakRssKiB = procField(pid, "status", "VmHWM").value_or(-1);
      run.bytesRead = procField(pid, "io", "rchar").value_or(-1);
      check(write(in[1], "0\n", 2) == 2, "write");
    }
    close(in[1]);
    pump([] { return false; });
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }

    int status = 0;
    pid_t ended;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      usleep(5000);
    }
    if (ended != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "ari2xls did not end within " << kRunLimit.count() << " s; killed";
      return run;
    }
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
  }

  /// The worked example's data set abc: its table file and the console of one cycle.
  void expectWorkedExampleConverted(const MeasuredRun& run, const DataSet& set) const {
    ASSERT_TRUE(run.reachedPrompt) << "no continue prompt; stdout:\n"
                                   << run.out << "\nstderr:\n"
                                   << run.err;
    EXPECT_EQ(run.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
    EXPECT_EQ(run.err, endOfRunQuestion(0));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
    RecordProperty("peak_rss_kib", std::to_string(run.peakRssKiB));
    RecordProperty("bytes_read", std::to_string(run.bytesRead));
    if (kAddressSanitizer) return;
    ASSERT_GT(run.peakRssKiB, 0) << "VmHWM not found in /proc";
    EXPECT_LE(run.peakRssKiB, kPeakRssLimitKiB) << "peak resident set in KiB";
  }
};

TEST_F(BoundedMemoryTest, HugeRawChannelFileIsReadOnlyUpToItsLastValue) {
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", set.rawChannelFileText());
  writeMapFile("abc.se", set.companionFileText());
  // Sparse: everything after the 132 values reads as NUL bytes and takes no disk space.
  check(truncate(mapPath("abc.ari").c_str(), kHugeFileSize) == 0, "truncate");

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  if (run.bytesRead >= 0) {
    EXPECT_LT(run.bytesRead, kSmallReadLimit) << "bytes read";
  }
}

TEST_F(BoundedMemoryTest, LongLineOfBlanksBeforeTheValuesIsStreamed) {
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", "");
  appendFill("abc.ari", ' ', kLongLineLength);
  appendText("abc.ari", "\n");
  appendText("abc.ari", set.rawChannelFileText());
  writeMapFile("abc.se", set.companionFileText());

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  // Both readings of the raw channel file pass over the whole line.
  if (run.bytesRead >= 0) {
    EXPECT_GE(run.bytesRead, 2 * kLongLineLength) << "bytes read";
  }
}

TEST_F(BoundedMemoryTest, LongCompanionFirstLineIsReadOnlyUpToItsFields) {
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", set.rawChannelFileText());
  // Digits after position 20 would change H5 if they were ever taken for a field.
  writeMapFile("abc.se", set.companionLine);
  appendFill("abc.se", '7', kLongLineLength);
  appendText("abc.se", "\n99999 this line is never read\n");

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  if (run.bytesRead >= 0) {
    EXPECT_LT(run.bytesRead, kSmallReadLimit) << "bytes read";
  }
}

}  // namespace
}  // namespace e2e
