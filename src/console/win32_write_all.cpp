#include "console/write_all.h"

#include <string>

#include "console/win32_console_text.h"
#include "console/win32_stream_handle.h"

namespace ari2xls {
namespace {

// The most a single call is given; a larger count is written in several.
constexpr std::size_t kMostPerCall = 1 << 20;

// Writes `bytes` to the console `handle`, whose mode is `mode`. The progress bar erases the rest
// of its line with a terminal control sequence: the console is asked to take them, and where it
// cannot (a console older than Windows 10) they are left out rather than shown.
uint32_t writeConsole(HANDLE handle, DWORD mode, std::string_view bytes) {
  std::wstring text = consoleTextOf(bytes);
  const bool takesSequences =
      (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!takesSequences && text.find(L'\x1b') != std::wstring::npos)
    text = withoutControlSequences(text);
  std::wstring_view left(text);
  while (!left.empty()) {
    DWORD written = 0;
    DWORD count = static_cast<DWORD>(left.size() < kMostPerCall ? left.size() : kMostPerCall);
    if (WriteConsoleW(handle, left.data(), count, &written, nullptr) == 0)
      return static_cast<uint32_t>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    left.remove_prefix(written);
  }
  return 0;
}

}  // namespace

uint32_t writeAll(int fd, std::string_view bytes) {
  HANDLE handle = streamHandle(fd);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (bytes.empty()) return 0;
  // The screen is written in UTF-16, so that code page 932 shows whatever the console's own
  // code page; anything else (a file, a pipe) takes the bytes as they are, no CR added.
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) return writeConsole(handle, mode, bytes);
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD count = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    if (WriteFile(handle, bytes.data(), count, &written, nullptr) == 0)
      return static_cast<uint32_t>(GetLastError());
    // A write that takes nothing would be retried for ever.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace ari2xls
