/*
 * Implements the test stream helpers straight on POSIX calls. Descriptors pass unwrapped from the
 * system to the caller, who gives them back through closeDescriptor, and a system call that fails
 * shows as false, -1 or nullopt. The bash helper forks a child and gathers its stdout through a
 * pipe of its own.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/test_streams.h"

namespace ari2xls::testing {

bool makePipe(int fds[2]) { return ::pipe(fds) == 0; }

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }

bool writeBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    // A signal that arrives before any byte is taken is no failure; the same bytes are tried
    // again.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void closeDescriptor(int fd) { ::close(fd); }

int openEndlessInput() { return ::open("/dev/zero", O_RDONLY); }

uint32_t readOfWritingEndError() { return EBADF; }

void setEnvironmentVariable(const char* name, const char* value) { ::setenv(name, value, 1); }

void unsetEnvironmentVariable(const char* name) { ::unsetenv(name); }

bool bashAvailable() { return ::access("/bin/bash", X_OK) == 0; }

std::optional<std::string> outputOfBash(const std::string& script) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  // The pipe is emptied before waitpid, since a child with more output than the pipe holds would
  // block and never exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // The 127 of a failed execl ends here too, as a nonzero status.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace ari2xls::testing
