/*
 * Implements the test stream helpers on the C runtime's descriptors. Pipes and files are opened in
 * binary mode, so that no line end is translated on the way. Endless input comes from a detached
 * thread that keeps filling a pipe, and the bash helpers report that there is none.
 */
#include <fcntl.h>
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "support/test_streams.h"

namespace ari2xls::testing {

bool makePipe(int fds[2]) { return _pipe(fds, 1 << 16, _O_BINARY) == 0; }

int openForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }

bool writeBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 MiB goes into one call, so 2.5 MiB takes at least three rounds.
    unsigned chunk = static_cast<unsigned>(bytes.size() < (1u << 20) ? bytes.size() : (1u << 20));
    int count = _write(fd, bytes.data(), chunk);
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void closeDescriptor(int fd) { _close(fd); }

int openEndlessInput() {
  // Windows has no device of endless zeros: a thread of its own feeds a pipe until its reading
  // end is closed.
  int fds[2];
  if (!makePipe(fds)) return -1;
  const int writer = fds[1];
  // The descriptor is captured by value because fds is gone once the function returns.
  std::thread([writer] {
    static const char zeros[4096] = {};
    // A full pipe blocks the write until the reader takes some; a closed reading end makes it
    // fail.
    while (_write(writer, zeros, sizeof zeros) > 0) {
    }
    _close(writer);
  }).detach();
  return fds[0];
}

uint32_t readOfWritingEndError() { return ERROR_ACCESS_DENIED; }

void setEnvironmentVariable(const char* name, const char* value) { _putenv_s(name, value); }

void unsetEnvironmentVariable(const char* name) { _putenv_s(name, ""); }

bool bashAvailable() { return false; }

std::optional<std::string> outputOfBash(const std::string&) { return std::nullopt; }

}  // namespace ari2xls::testing
