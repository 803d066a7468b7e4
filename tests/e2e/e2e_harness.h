#ifndef ARI2XLS_TESTS_E2E_E2E_HARNESS_H_
#define ARI2XLS_TESTS_E2E_E2E_HARNESS_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/data_set.h"

namespace e2e {

/// Whether the converter under test was built with the workbook writer; without it --workbook
/// is refused.
inline constexpr bool kWorkbookBuilt = ARI2XLS_WORKBOOK_BUILT;

/// The longest a single run of the converter may take before it is killed and the test fails.
inline constexpr std::chrono::milliseconds kRunTimeout{10000};

/// What one run of the converter wrote and how its process ended.
struct RunResult {
  std::string out;        ///< every byte written to stdout
  std::string err;        ///< every byte written to stderr
  bool exited = false;    ///< ended by exit()
  int exitStatus = -1;    ///< the status when exited
  int termSignal = 0;     ///< the signal it died of, 0 if none
  bool timedOut = false;  ///< killed by the harness at the time limit
};

/// "exit N", "signal N" or "timeout": how the process ended, for readable assertions.
std::string describeEnd(const RunResult& result);

/// The C strings of `strings` followed by a null pointer, as exec and spawn take an argument
/// or environment list; they point into `strings`, which must outlive them.
std::vector<char*> nullTerminatedPointers(const std::vector<std::string>& strings);

/// Reaps `pid` if it has ended, waiting for it when `block`: true, with its wait status in
/// *status, once it has been reaped.
bool reapChild(pid_t pid, bool block, int* status);

/// Opens `path` and takes a write lock on the whole file as another program would hold it: the
/// descriptor to close when done, or -1 (and a test failure) when that fails.
int holdWriteLock(const std::string& path);

/// A started process whose stdin, stdout and stderr are pipes held by the test.
class ChildProcess {
 public:
  /// Starts argv[0] with exactly `environment` in `workingDirectory`; the standard streams in
  /// `closedStreams` (0, 1, 2) are closed in the child, as a shell's `2>&-` does, and stdin is
  /// the file `inputFile` when one is named.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& workingDirectory, const std::vector<int>& closedStreams = {},
               const std::string& inputFile = {});
  /// Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Queues bytes for the child's stdin; they are written while the pipes are pumped.
  void sendInput(std::string_view bytes);
  /// Closes the child's stdin once the queued bytes are written.
  void closeInput();
  /// Whether every queued input byte has been written to the child's stdin.
  bool inputWritten() const { return pendingInput_.empty(); }
  /// Writes as much of the queued input as the pipe takes now, without waiting, so that a child
  /// can go on while another one's pipes are pumped.
  void writeInputNow();
  /// Pumps the pipes until stdout holds `needle`; false if the limit passed or the child ended.
  bool waitForStdout(std::string_view needle, std::chrono::milliseconds limit);
  /// Pumps the pipes until stderr holds `needle`; false if the limit passed or the child ended.
  bool waitForStderr(std::string_view needle, std::chrono::milliseconds limit);
  /// Pumps the pipes for `duration`; true if the process is still running afterwards.
  bool stillRunningAfter(std::chrono::milliseconds duration);
  /// Sends a signal to the child.
  void sendSignal(int signalNumber);
  /// Pumps until the child has ended, killing it (and failing the test) at the limit.
  RunResult finish(std::chrono::milliseconds limit = kRunTimeout);
  /// What stdout holds so far.
  const std::string& outSoFar() const { return out_; }
  /// What stderr holds so far.
  const std::string& errSoFar() const { return err_; }
  /// The child's process id, for reading what the system knows of it.
  pid_t pid() const { return pid_; }

 private:
  using Clock = std::chrono::steady_clock;
  /// Moves bytes through the pipes until `done` holds, the child ended and its pipes closed,
  /// or the deadline passes.
  template <typename Done>
  void pump(Clock::time_point deadline, Done done);
  /// Reaps the child if it has ended.
  void reap(bool block);
  /// Closes the child's stdin end.
  void closeInputNow();

  pid_t pid_ = -1;                      ///< the child, -1 if none
  int inFd_ = -1;                       ///< our end of its stdin
  int outFd_ = -1;                      ///< our end of its stdout
  int errFd_ = -1;                      ///< our end of its stderr
  std::string pendingInput_;            ///< bytes not yet written to its stdin
  bool closeInputWhenWritten_ = false;  ///< close stdin once pendingInput_ is written
  bool ended_ = false;                  ///< the child has been reaped
  int waitStatus_ = 0;                  ///< its wait status once reaped
  std::string out_;                     ///< stdout so far
  std::string err_;                     ///< stderr so far
};

/// The converter the tests run: $ARI2XLS_E2E_BINARY where it is set (a Windows ari2xls.exe, say),
/// else the one this build made.
std::string converterBinary();
/// The command line of the converter with `args`: the launcher named by $ARI2XLS_E2E_LAUNCHER
/// (scripts/wine-run for a Windows program) where one is named, converterBinary(), `args`.
std::vector<std::string> converterCommand(const std::vector<std::string>& args = {});
/// `command` run by /bin/sh with `redirection` applied to it, as a shell runs
/// "command >/dev/full".
std::vector<std::string> withRedirection(const std::string& redirection,
                                         const std::vector<std::string>& command);
/// The path under which the converter sees the host path `hostPath`: the path itself, or with
/// $ARI2XLS_E2E_ROOT_DRIVE set (Wine's "Z:", the drive of the host's /) that drive's Windows
/// path: Z:\tmp\x for /tmp/x.
std::string programPath(const std::string& hostPath);
/// Whether the converter runs as a Windows program ($ARI2XLS_E2E_ROOT_DRIVE names the drive the
/// host's files are on for it): a test of what only one platform has asks this and skips.
bool launchedOnWindows();
/// The system's words for a full disk: ENOSPC's, or for a Windows program ERROR_DISK_FULL's as
/// Wine gives them.
std::string diskFullWords();
/// The system's words for writing to a standard stream that is closed: EBADF's, or for a Windows
/// program ERROR_INVALID_HANDLE's as Wine gives them.
std::string closedStreamWords();
/// The signals that end a run while it is going, as a test sends them: SIGTERM and SIGINT, or for
/// a Windows program SIGINT alone, which Wine turns into the console's Ctrl-C event (on SIGTERM
/// Wine ends the program itself, before it could finish the file it writes).
std::vector<int> runEndingSignals();
/// How a run that `signalNumber` ended while it was going must end: "signal N", or for a Windows
/// program ended by the Ctrl-C event "exit 58", the low byte of STATUS_CONTROL_C_EXIT
/// (0xC000013A) that a POSIX parent sees.
std::string endBySignal(int signalNumber);

/// How to start the converter for one run.
struct RunOptions {
  std::vector<std::string> args{};  ///< command-line arguments after the program
  std::string program{};  ///< a program started (through the launcher) in place of the converter
  bool driveFromEnvironment = true;  ///< set ARI2XLS_DRIVE_D to the drive root, as a programPath
  std::optional<std::string> driveEnvironment{};    ///< a different ARI2XLS_DRIVE_D value
  bool unprivileged = false;                        ///< run as an unprivileged user
  std::chrono::milliseconds timeout = kRunTimeout;  ///< time limit of the run
  std::vector<std::string> locale{"LC_ALL=C"};      ///< the locale variables, "NAME=VALUE" each
  std::vector<int> closedStreams{};                 ///< standard streams closed at the start
  std::string inputFile{};  ///< a file read as stdin in place of the test's input, e.g. /dev/zero
  std::vector<std::string> limits{};  ///< resource limits set by prlimit, e.g. "--fsize=1024"
  std::vector<std::string> extraEnvironment{};  ///< further variables, "NAME=VALUE" each
};

/// A temporary drive root with data/map/ in it, torn down after the test, and runs of the
/// converter against it.
class E2eTest : public ::testing::Test {
 protected:
  /// Makes the temporary tree.
  void SetUp() override;
  /// Removes the temporary tree.
  void TearDown() override;

  /// The host directory that drive d: stands for.
  const std::string& driveRoot() const { return driveRoot_; }
  /// The host directory of d:\data\map\.
  std::string mapDir() const { return driveRoot_ + "/data/map"; }
  /// The host path of a file in d:\data\map\.
  std::string mapPath(const std::string& name) const { return mapDir() + "/" + name; }
  /// An empty directory outside the drive root, the converter's working directory.
  const std::string& workingDirectory() const { return workingDirectory_; }
  /// An empty directory outside the drive root, for the files that links lead out to.
  const std::string& outsideDir() const { return outsideDir_; }

  /// Writes a file in d:\data\map\ with exactly these bytes and the given permissions.
  void writeMapFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) const;
  /// Writes `set` as the data set `base`: <base>.ari and <base>.se.
  void writeDataSet(const std::string& base, const DataSet& set) const;
  /// Writes a file at a path relative to the drive root.
  void writeDriveFile(const std::string& relativePath, const std::string& bytes) const;
  /// The bytes of a file in d:\data\map\, or nothing if it cannot be read.
  std::optional<std::string> readMapFile(const std::string& name) const;
  /// The names in d:\data\map\, sorted; empty if the directory is missing.
  std::vector<std::string> mapDirNames() const;
  /// Every entry under the drive root with its kind and content, for "nothing touched" checks.
  std::map<std::string, std::string> snapshotDrive() const;
  /// Every entry under `directory` with its kind and content (a FIFO, socket or device by its
  /// kind alone).
  std::map<std::string, std::string> snapshotTree(const std::string& directory) const;

  /// Why an unprivileged run is impossible here, or nothing if it is possible.
  std::optional<std::string> unprivilegedRunUnavailable() const;

  /// Runs the converter with `input` as the whole of stdin (closed after it).
  RunResult run(const std::string& input, const RunOptions& options = {}) const;
  /// Starts the converter with stdin left open, for interactive tests.
  std::unique_ptr<ChildProcess> start(const RunOptions& options = {}) const;
  /// Starts the Windows program $ARI2XLS_E2E_FILE_HOLDER (tests/windows/file_holder.cpp) on the
  /// host file `hostPath`, which it holds open, sharing it only for `sharing` ("read", "write",
  /// "delete"), until its stdin is closed; returns once the file is held, or nothing (with a
  /// test failure) when it cannot be.
  std::unique_ptr<ChildProcess> holdWithShareMode(const std::string& hostPath,
                                                  const std::vector<std::string>& sharing) const;
  /// The program and arguments a run with `options` is started with.
  std::vector<std::string> commandLine(const RunOptions& options) const;
  /// The whole environment a run with `options` is started with.
  std::vector<std::string> environment(const RunOptions& options) const;

 private:
  std::string base_;              ///< the temporary directory holding everything
  std::string driveRoot_;         ///< drive d:
  std::string workingDirectory_;  ///< the converter's working directory
  std::string outsideDir_;        ///< outside the drive root, for links to lead to
};

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_E2E_HARNESS_H_
