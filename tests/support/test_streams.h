#ifndef ARI2XLS_TESTS_SUPPORT_TEST_STREAMS_H_
#define ARI2XLS_TESTS_SUPPORT_TEST_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls::testing {

// Descriptors, pipes, the environment and child processes for tests, alike on every platform
// (posix_test_streams.cpp, win32_test_streams.cpp). A descriptor is what the console's readers
// and writers take: one of the C runtime's on Windows.

/// Makes a pipe whose bytes pass unchanged: fds[0] reads, fds[1] writes; false on a failure.
bool makePipe(int fds[2]);
/// Opens the file `path` for reading: its descriptor, or -1.
int openForReading(const std::string& path);
/// Writes all of `bytes` to `fd`: whether they were written.
bool writeBytes(int fd, std::string_view bytes);
/// Closes `fd`.
void closeDescriptor(int fd);
/// A descriptor whose input never ends (zero bytes without end), or -1.
int openEndlessInput();
/// The system error with which a read of a pipe's writing end fails.
uint32_t readOfWritingEndError();

/// Sets the process's environment variable `name` to `value`.
void setEnvironmentVariable(const char* name, const char* value);
/// Removes the process's environment variable `name`.
void unsetEnvironmentVariable(const char* name);

/// Whether /bin/bash can be run.
bool bashAvailable();
/// What `bash -c script` writes on stdout, or nullopt where it cannot be run or fails.
std::optional<std::string> outputOfBash(const std::string& script);

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_SUPPORT_TEST_STREAMS_H_
