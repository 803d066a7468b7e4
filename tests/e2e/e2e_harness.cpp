/*
 * Starts the converter as a real child process for a test, feeds it input, collects what it prints
 * and reports how it ended. A fixture builds a temporary tree for each test and turns run options
 * into a command line and an exact environment, which the child process object spawns with three
 * pipes. One polling loop does the waiting: it writes queued input, gathers both output streams
 * and reaps the child until a condition or a deadline is met. Environment variables can replace
 * the binary, put a launcher in front of it, or switch paths and expected wording to their Windows
 * forms.
 */
#include "e2e/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {
namespace {

/// The tool that drops root's rights for a run as an unprivileged user.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
/// The tool that sets resource limits for a run.
constexpr const char* kPrlimit = "/usr/bin/prlimit";

/// Throws with the errno text when a system call failed.
void check(bool ok, const char* what) {
  // The exception carries errno, so the condition has to be the system call itself, with no other
  // call between the failure and this test.
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

/// A write into a pipe whose reader has gone must give EPIPE here, not kill the test binary.
const bool kSigpipeIgnored = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

/// Sets O_NONBLOCK on a descriptor.
void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  // A failed F_GETFL stops the condition before the second fcntl, so errno still belongs to the
  // call that failed.
  check(flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
}

/// Reads what is available from a pipe into `sink`; closes it (setting -1) at its end.
void drain(int& fd, std::string& sink) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // A read cut short by a signal is retried. An empty but open pipe (EAGAIN) returns with fd
    // kept, and end of file or another error falls through to the close, so fd == -1 tells the
    // callers that the stream is finished.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close(fd);
    fd = -1;
    return;
  }
}

/// The value of the environment variable `name`, empty where it is unset.
std::string environmentValue(const char* name) {
  // An unset variable and one set to nothing give the same result, so setting a variable to
  // nothing switches its feature off.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

/// The launcher that starts every program of a run (ARI2XLS_E2E_LAUNCHER), empty for none.
std::string launcher() { return environmentValue("ARI2XLS_E2E_LAUNCHER"); }

/// `program` as the launcher starts it: the launcher's name first where there is one.
std::vector<std::string> launched(const std::string& program) {
  std::vector<std::string> command;
  if (!launcher().empty()) command.push_back(launcher());
  command.push_back(program);
  return command;
}

/// "NAME=VALUE" of each variable of this process named in ARI2XLS_E2E_LAUNCHER_ENV (names
/// separated by blanks): what the launcher needs of the test's environment, a Wine prefix for
/// instance, in the exact environment of a run.
std::vector<std::string> launcherEnvironment() {
  std::vector<std::string> variables;
  std::istringstream names(environmentValue("ARI2XLS_E2E_LAUNCHER_ENV"));
  for (std::string name; names >> name;) {
    const char* value = std::getenv(name.c_str());
    // Names that are unset here are left out of the result, not passed on with an empty value.
    if (value != nullptr) variables.push_back(name + "=" + value);
  }
  return variables;
}

/// The "NAME=VALUE" words of ARI2XLS_E2E_UNPRIVILEGED_ENV: what a run as the unprivileged user
/// takes in place of the launcher's variables, a Wine prefix and home of that user's own for
/// instance, since a launcher's set-up that belongs to this user is refused to others.
std::vector<std::string> unprivilegedLauncherEnvironment() {
  std::vector<std::string> variables;
  std::istringstream words(environmentValue("ARI2XLS_E2E_UNPRIVILEGED_ENV"));
  // Words are split at white space, so a value given this way cannot contain a blank.
  for (std::string word; words >> word;) variables.push_back(word);
  return variables;
}

/// `environment` with each "NAME=VALUE" of `overrides` in place of the entry of that name, or
/// added where there is none.
void overrideEntries(std::vector<std::string>& environment,
                     const std::vector<std::string>& overrides) {
  for (const std::string& entry : overrides) {
    // The name keeps its '=', so that an override of PATH= does not hit an entry such as PATHEXT=.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    auto same = std::find_if(environment.begin(), environment.end(),
                             [&](const std::string& e) { return e.starts_with(name); });
    if (same != environment.end())
      *same = entry;
    else
      environment.push_back(entry);
  }
}

/// True when every directory from `path` up to the root can be traversed by other users.
bool traversableByOthers(fs::path path) {
  // The walk begins at the path itself, so for a program file its own execute bit for others is
  // tested too. For /tmp/x/drive it tests that, then /tmp/x, /tmp and /.
  for (; !path.empty(); path = path.parent_path()) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    // The parent of the root is the root again, so without this break the loop would not end. A
    // relative path ends by becoming empty.
    if (path == path.root_path()) break;
  }
  return true;
}

}  // namespace

// The pointers lead into the given strings and own nothing: the vector of strings must outlive the
// result and stay unchanged while it is in use. The closing null is what exec-style calls take as
// the end of the list.
std::vector<char*> nullTerminatedPointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// True only when this call collected the child, and only then is *status filled in. Without block,
// a child that is still running makes waitpid return 0 and so gives false; an error such as ECHILD
// gives false as well.
bool reapChild(pid_t pid, bool block, int* status) {
  pid_t r;
  do {
    r = waitpid(pid, status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  return r == pid;
}

// Returns a descriptor that holds the lock, or -1 after recording a test failure. The caller owns
// it, and closing it releases the lock. An open-file-description lock belongs to this open and not
// to the process, so closing another descriptor of the same file does not drop it.
int holdWriteLock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    return -1;
  }
  // Start and length stay zero, which with SEEK_SET locks the whole file however far it grows. The
  // zeroed l_pid is required for F_OFD_SETLK, which fails at once instead of waiting when the lock
  // is taken.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    ADD_FAILURE() << "lock " << path << ": " << std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::string converterBinary() {
  std::string binary = environmentValue("ARI2XLS_E2E_BINARY");
  return binary.empty() ? ARI2XLS_BINARY : binary;
}

std::vector<std::string> converterCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command = launched(converterBinary());
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Wraps a command in a shell that applies a redirection first. The exec replaces the shell with
// the command, so the pid that gets signalled and the end status that is collected are the
// command's own. Unlike the command's words, the redirection is read as shell syntax.
std::vector<std::string> withRedirection(const std::string& redirection,
                                         const std::vector<std::string>& command) {
  // The command's words are the shell's positional parameters ("sh" is its $0), so that none
  // of them is read as shell syntax.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" " + redirection, "sh"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// Translates a host path into the form the launched program understands. With the variable set to
// Z:, /tmp/a becomes Z:\tmp\a, while the relative a/b becomes a\b without a drive. With it unset,
// the path comes back unchanged.
std::string programPath(const std::string& hostPath) {
  std::string drive = environmentValue("ARI2XLS_E2E_ROOT_DRIVE");
  if (drive.empty()) return hostPath;
  std::string path = hostPath.starts_with('/') ? drive : "";
  for (char c : hostPath) path += c == '/' ? '\\' : c;
  return path;
}

bool launchedOnWindows() { return !environmentValue("ARI2XLS_E2E_ROOT_DRIVE").empty(); }

std::string diskFullWords() { return launchedOnWindows() ? "Disk full" : std::strerror(ENOSPC); }

std::string closedStreamWords() {
  return launchedOnWindows() ? "Invalid handle" : std::strerror(EBADF);
}

std::vector<int> runEndingSignals() {
  if (launchedOnWindows()) return {SIGINT};
  return {SIGTERM, SIGINT};
}

// A run launched on Windows reports the interrupt as an exit code, of which a wait status keeps
// only the low 8 bits: 0xC000013A & 0xff is 0x3A, so the text is "exit 58".
std::string endBySignal(int signalNumber) {
  if (launchedOnWindows() && signalNumber == SIGINT)
    return "exit " + std::to_string(0xC000013A & 0xff);
  return "signal " + std::to_string(signalNumber);
}

// A timeout is tested first, since finish() then fills in neither the exit status nor the signal.
std::string describeEnd(const RunResult& result) {
  if (result.timedOut) return "timeout";
  if (result.exited) return "exit " + std::to_string(result.exitStatus);
  if (result.termSignal != 0) return "signal " + std::to_string(result.termSignal);
  return "unknown";
}

// ---------------------------------------------------------------------------------------------
// ChildProcess

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::string& workingDirectory,
                           const std::vector<int>& closedStreams, const std::string& inputFile) {
  (void)kSigpipeIgnored;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's ends out of the child; the copies made by dup2 below do not
  // carry the flag. A child that inherited the write end of its own stdin pipe would never see end
  // of file there.
  check(pipe2(in, O_CLOEXEC) == 0, "pipe2");
  check(pipe2(out, O_CLOEXEC) == 0, "pipe2");
  check(pipe2(err, O_CLOEXEC) == 0, "pipe2");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added, so a relative input file is looked up in the
  // working directory.
  posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  if (inputFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // These closes come after the dup2 actions, which would otherwise open the streams again.
  for (int stream : closedStreams) posix_spawn_file_actions_addclose(&actions, stream);

  // The child starts with default dispositions and nothing blocked, whatever the test binary
  // has set for itself (it ignores SIGPIPE).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The signal set and the mask stored above take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argvPointers = nullTerminatedPointers(argv);
  std::vector<char*> envPointers = nullTerminatedPointers(environment);

  int rc = posix_spawn(&pid_, argvPointers[0], &actions, &attributes, argvPointers.data(),
                       envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent has to give up the child's ends: as long as it held a write end itself, out and err
  // would never reach end of file. With an input file, closing in[0] leaves the stdin pipe without
  // a reader, so input sent to it is dropped at the first write.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  inFd_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
  // posix_spawn returns its error instead of setting errno. The descriptors are closed here
  // because the destructor does not run for an object whose constructor throws.
  if (rc != 0) {
    close(inFd_);
    close(outFd_);
    close(errFd_);
    inFd_ = outFd_ = errFd_ = -1;
    pid_ = -1;
    throw std::system_error(rc, std::generic_category(), "posix_spawn " + argv[0]);
  }
  // Only the parent's ends become non-blocking. The two ends of a pipe are separate open files, so
  // the child still sees ordinary blocking streams.
  setNonBlocking(inFd_);
  setNonBlocking(outFd_);
  setNonBlocking(errFd_);
}

ChildProcess::~ChildProcess() {
  // A child still running is killed and then waited for, so that no process or zombie outlives the
  // object.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  for (int fd : {inFd_, outFd_, errFd_})
    if (fd >= 0) close(fd);
}

// Only queues the bytes. They reach the child when a later wait or finish() pumps the pipes, so a
// large input cannot block the test while the child is itself blocked on its output.
void ChildProcess::sendInput(std::string_view bytes) { pendingInput_.append(bytes); }

void ChildProcess::closeInput() {
  // Input still queued is delivered first: the flag makes whichever write empties the queue close
  // the pipe.
  closeInputWhenWritten_ = true;
  if (pendingInput_.empty()) closeInputNow();
}

void ChildProcess::writeInputNow() {
  // Writes until the queue is empty or the pipe is full. On EAGAIN the rest stays queued, and
  // after a partial write only the accepted bytes are removed.
  while (inFd_ >= 0 && !pendingInput_.empty()) {
    ssize_t n = write(inFd_, pendingInput_.data(), pendingInput_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) closeInputNow();  // the child no longer reads its stdin
    if (n <= 0) return;
    pendingInput_.erase(0, static_cast<size_t>(n));
  }
  if (inFd_ >= 0 && pendingInput_.empty() && closeInputWhenWritten_) closeInputNow();
}

void ChildProcess::closeInputNow() {
  if (inFd_ >= 0) close(inFd_);
  inFd_ = -1;
  // Unsent input is discarded too, since nothing could take it any more.
  pendingInput_.clear();
}

void ChildProcess::reap(bool block) {
  // A pid is collected once only. After that the number may belong to another process, which is
  // why the signalling methods test ended_ before they use it.
  if (ended_ || pid_ <= 0) return;
  ended_ = reapChild(pid_, block, &waitStatus_);
}

// Moves data between the test and the child until done() holds, the deadline passes, or the child
// has ended and both output streams are at end of file. done() is tested before any waiting, so a
// condition that already holds returns at once. Reading both streams in the same loop keeps the
// child from stalling on a full pipe that nobody empties.
template <typename Done>
void ChildProcess::pump(Clock::time_point deadline, Done done) {
  while (!done()) {
    reap(false);
    if (ended_ && outFd_ < 0 && errFd_ < 0) return;
    auto now = Clock::now();
    if (now >= deadline) return;

    pollfd fds[3];
    nfds_t count = 0;
    int inIndex = -1, outIndex = -1, errIndex = -1;
    // Stdin is polled only while there is something to write; an idle pipe is nearly always
    // writable and would make poll return at once every time.
    if (inFd_ >= 0 && !pendingInput_.empty()) {
      inIndex = static_cast<int>(count);
      fds[count++] = {inFd_, POLLOUT, 0};
    }
    if (outFd_ >= 0) {
      outIndex = static_cast<int>(count);
      fds[count++] = {outFd_, POLLIN, 0};
    }
    if (errFd_ >= 0) {
      errIndex = static_cast<int>(count);
      fds[count++] = {errFd_, POLLIN, 0};
    }
    // Short slices so that an ended child is reaped promptly even with its pipes still open.
    auto slice = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(5));
    int waitMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count());
    // The child can close its output and still be running, and then there is nothing to poll, so
    // the loop sleeps for the slice instead of spinning.
    if (count == 0) {
      std::this_thread::sleep_for(slice);
      continue;
    }
    // A remainder below one millisecond is cut to 0 by the cast; waiting at least 1 ms avoids a
    // busy loop just before the deadline.
    int ready = poll(fds, count, std::max(waitMs, 1));
    if (ready < 0 && errno != EINTR) check(false, "poll");
    if (ready <= 0) continue;

    // A reader that has gone shows up as POLLERR. The write is tried all the same, because its
    // EPIPE is what leads to closing the input.
    if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(inFd_, pendingInput_.data(), pendingInput_.size());
      if (n > 0) {
        pendingInput_.erase(0, static_cast<size_t>(n));
        if (pendingInput_.empty() && closeInputWhenWritten_) closeInputNow();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        closeInputNow();  // the child no longer reads its stdin
      }
    }
    // At end of file poll may report POLLHUP without POLLIN, and drain() must still run then to
    // see the end and set the descriptor to -1.
    if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR)))
      drain(outFd_, out_);
    if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR)))
      drain(errFd_, err_);
  }
}

// Searches everything printed since the start, not just what is new, so text from an earlier step
// satisfies the wait immediately. The search after the pump decides the result, whether the wait
// ended by a match, the child's end or the deadline.
bool ChildProcess::waitForStdout(std::string_view needle, std::chrono::milliseconds limit) {
  pump(Clock::now() + limit, [&] { return out_.find(needle) != std::string::npos; });
  return out_.find(needle) != std::string::npos;
}

bool ChildProcess::waitForStderr(std::string_view needle, std::chrono::milliseconds limit) {
  pump(Clock::now() + limit, [&] { return err_.find(needle) != std::string::npos; });
  return err_.find(needle) != std::string::npos;
}

// Returns early with false when the child ends, and otherwise takes the full duration. Output is
// still collected meanwhile, so a child that prints a lot is not held up.
bool ChildProcess::stillRunningAfter(std::chrono::milliseconds duration) {
  pump(Clock::now() + duration, [&] { return ended_; });
  reap(false);
  return !ended_;
}

void ChildProcess::sendSignal(int signalNumber) {
  if (pid_ > 0 && !ended_) kill(pid_, signalNumber);
}

RunResult ChildProcess::finish(std::chrono::milliseconds limit) {
  RunResult result;
  // With a condition that is never true, the pump stops only at the deadline or once the child has
  // ended and both streams are finished.
  pump(Clock::now() + limit, [] { return false; });
  if (!ended_) {
    kill(pid_, SIGKILL);
    reap(true);
    result.timedOut = true;
    ADD_FAILURE() << "ari2xls did not end within " << limit.count() << " ms; killed";
  }
  // The pipes are closed once the child is gone; take what is left in them.
  for (int i = 0; i < 100 && (outFd_ >= 0 || errFd_ >= 0); ++i) {
    if (outFd_ >= 0) drain(outFd_, out_);
    if (errFd_ >= 0) drain(errFd_, err_);
    if (outFd_ >= 0 || errFd_ >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  result.out = out_;
  result.err = err_;
  // After a timeout the status would only show the SIGKILL sent above, so it is left out of the
  // result.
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

// ---------------------------------------------------------------------------------------------
// E2eTest

void E2eTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "ari2xls-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  check(mkdtemp(buffer.data()) != nullptr, "mkdtemp");
  base_ = buffer.data();
  driveRoot_ = base_ + "/drive";
  workingDirectory_ = base_ + "/cwd";
  outsideDir_ = base_ + "/outside";
  // Open enough for an unprivileged user to read the data and create files in d:\data\map\.
  check(chmod(base_.c_str(), 0755) == 0, "chmod");
  // mkdir creates one level at a time, so parents stand before their children in this list.
  for (const auto& dir :
       {driveRoot_, driveRoot_ + "/data", mapDir(), workingDirectory_, outsideDir_})
    check(mkdir(dir.c_str(), 0755) == 0, "mkdir");
  // The mode given to mkdir is reduced by the umask, so write access for everyone has to be set
  // separately.
  check(chmod(mapDir().c_str(), 0777) == 0, "chmod");
}

void E2eTest::TearDown() {
  // base_ is still empty when no directory was made. Removal does not follow symbolic links, so
  // what a test's links lead to is not deleted through them.
  if (base_.empty()) return;
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

void E2eTest::writeMapFile(const std::string& name, const std::string& bytes, mode_t mode) const {
  std::string path = mapPath(name);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
  }
  // The stream is closed by now, so a read-only mode does not get in the way of writing the
  // content, and the mode is exact whatever the umask.
  check(chmod(path.c_str(), mode) == 0, "chmod");
}

void E2eTest::writeDataSet(const std::string& base, const DataSet& set) const {
  writeMapFile(base + ".ari", set.rawChannelFileText());
  writeMapFile(base + ".se", set.companionFileText());
}

void E2eTest::writeDriveFile(const std::string& relativePath, const std::string& bytes) const {
  fs::path path = fs::path(driveRoot_) / relativePath;
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> E2eTest::readMapFile(const std::string& name) const {
  std::ifstream file(mapPath(name), std::ios::binary);
  // A file that cannot be opened gives no value, which keeps it apart from an empty file, whose
  // result is an empty string.
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> E2eTest::mapDirNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(mapDir(), ec))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> E2eTest::snapshotDrive() const {
  return snapshotTree(driveRoot_);
}

// Maps each path below the directory to its kind and content, so comparing two snapshots shows
// files created, removed, changed or replaced by a link. Links are recorded by their target text
// and not entered.
std::map<std::string, std::string> E2eTest::snapshotTree(const std::string& directory) const {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // Lexically: resolving the links would name what they lead to, or fail on a loop.
    std::string key = entry.path().lexically_relative(directory).string();
    // This test has to come first, because is_directory() and is_regular_file() follow links.
    if (entry.is_symlink()) {
      entries[key] = "link " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[key] = "dir";
    } else if (!entry.is_regular_file()) {
      // Opening a FIFO to read it would wait for a writer.
      entries[key] = "special";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      entries[key] = "file " + content.str();
    }
  }
  return entries;
}

// Gives the reason why such a run is impossible, for a test to report when it skips, or no value
// when it can go ahead.
std::optional<std::string> E2eTest::unprivilegedRunUnavailable() const {
  if (!launcher().empty() && unprivilegedLauncherEnvironment().empty())
    return "the converter runs through " + launcher() +
           ", whose set-up (a Wine prefix, say) belongs to this user and is refused to others, "
           "and no set-up of another user's is given (ARI2XLS_E2E_UNPRIVILEGED_ENV)";
  if (geteuid() != 0) {
    // Already unprivileged: the run goes as this user, provided the permission bits bind it.
    std::string probe = base_ + "/probe";
    { std::ofstream(probe) << "x"; }
    chmod(probe.c_str(), 0444);
    // Root-like capabilities override permission bits even for a user other than root, so the
    // read-only probe is opened for writing to find out.
    int fd = open(probe.c_str(), O_RDWR);
    unlink(probe.c_str());
    if (fd >= 0) {
      close(fd);
      return "this user can write read-only files, so a refusal cannot be seen";
    }
    return std::nullopt;
  }
  if (access(kSetpriv, X_OK) != 0)
    return std::string("running as root and ") + kSetpriv +
           " is missing, so no user can be dropped to";
  if (!traversableByOthers(base_))
    return "the temporary directory " + base_ + " is not reachable by other users";
  if (!traversableByOthers(converterBinary()))
    return "the converter " + converterBinary() + " cannot be run by other users";
  if (!launcher().empty() && !traversableByOthers(launcher()))
    return "the launcher " + launcher() + " cannot be run by other users";
  return std::nullopt;
}

// Builds the words from the outside in: setpriv, prlimit, launcher, program, arguments. setpriv
// and prlimit each replace themselves with the command that follows, so they add no process
// between the test and the program. The user is dropped only when running as root; otherwise the
// run already is unprivileged.
std::vector<std::string> E2eTest::commandLine(const RunOptions& options) const {
  std::vector<std::string> argv;
  if (options.unprivileged && geteuid() == 0)
    argv = {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  if (!options.limits.empty()) {
    argv.push_back(kPrlimit);
    argv.insert(argv.end(), options.limits.begin(), options.limits.end());
    argv.push_back("--");
  }
  std::vector<std::string> program =
      options.program.empty() ? converterCommand() : launched(options.program);
  argv.insert(argv.end(), program.begin(), program.end());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  return argv;
}

// The child gets this list and nothing else from the test's environment. An explicit drive value
// is passed exactly as given and wins over the default, which is the fixture's drive translated by
// programPath().
std::vector<std::string> E2eTest::environment(const RunOptions& options) const {
  const char* path = std::getenv("PATH");
  std::vector<std::string> environment = options.locale;
  environment.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  if (options.driveEnvironment)
    environment.push_back("ARI2XLS_DRIVE_D=" + *options.driveEnvironment);
  else if (options.driveFromEnvironment)
    environment.push_back("ARI2XLS_DRIVE_D=" + programPath(driveRoot_));
  std::vector<std::string> forLauncher = launcherEnvironment();
  environment.insert(environment.end(), forLauncher.begin(), forLauncher.end());
  if (options.unprivileged && geteuid() == 0 && !launcher().empty())
    overrideEntries(environment, unprivilegedLauncherEnvironment());
  environment.insert(environment.end(), options.extraEnvironment.begin(),
                     options.extraEnvironment.end());
  return environment;
}

std::unique_ptr<ChildProcess> E2eTest::start(const RunOptions& options) const {
  return std::make_unique<ChildProcess>(commandLine(options), environment(options),
                                        workingDirectory_, options.closedStreams,
                                        options.inputFile);
}

// Starts a helper that keeps a file open and returns once it has printed that it holds it, so the
// caller can rely on the file being held. The caller must keep the returned object: destroying it
// kills the helper. On failure a test failure is recorded and the result is null.
std::unique_ptr<ChildProcess> E2eTest::holdWithShareMode(
    const std::string& hostPath, const std::vector<std::string>& sharing) const {
  std::string holder = environmentValue("ARI2XLS_E2E_FILE_HOLDER");
  if (holder.empty()) {
    ADD_FAILURE() << "no program to hold " << hostPath << ": ARI2XLS_E2E_FILE_HOLDER is unset";
    return nullptr;
  }
  RunOptions options{.program = holder, .driveFromEnvironment = false};
  options.args.push_back(programPath(hostPath));
  options.args.insert(options.args.end(), sharing.begin(), sharing.end());
  auto child = start(options);
  if (!child->waitForStdout("held\n", kRunTimeout)) {
    ADD_FAILURE() << "the file holder did not hold " << hostPath << ": " << child->errSoFar();
    return nullptr;
  }
  return child;
}

RunResult E2eTest::run(const std::string& input, const RunOptions& options) const {
  auto child = start(options);
  // Input and its end are only queued here; finish() delivers them while it reads the output.
  // Empty input closes the pipe at once, so the child reads end of file straight away.
  child->sendInput(input);
  child->closeInput();
  return child->finish(options.timeout);
}

}  // namespace e2e
