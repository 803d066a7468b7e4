#include "console/read_input.h"

#include <cstring>
#include <mutex>
#include <string>

#include "console/win32_console_text.h"
#include "console/win32_stream_handle.h"

namespace ari2xls {
namespace {

// Ctrl-Z typed on a console: the end of its input, as the end of a pipe is.
constexpr wchar_t kEndOfConsoleInput = 0x1A;

// The console's input, read in UTF-16 and kept as code page 932 bytes until asked for. There is
// one console a process, and a typed line may convert to more bytes than one read asks for.
class ConsoleInput {
 public:
  std::ptrdiff_t read(HANDLE handle, char* buffer, std::size_t size, uint32_t* systemError) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (pending_.empty() && !ended_) {
      wchar_t typed[1024];
      // A high surrogate held from the last read comes first, so that its pair converts whole.
      std::size_t held = heldSurrogate_ != 0 ? 1 : 0;
      if (held != 0) typed[0] = heldSurrogate_;
      DWORD count = 0;
      if (ReadConsoleW(handle, typed + held, static_cast<DWORD>(std::size(typed) - held), &count,
                       nullptr) == 0) {
        const DWORD error = GetLastError();
        // Ctrl-C or Ctrl-Break cut the read short; the control handler closes the console, and
        // until it has, the program waits here as it would for a line.
        if (error == ERROR_OPERATION_ABORTED) continue;
        *systemError = static_cast<uint32_t>(error);
        return -1;
      }
      if (count == 0) continue;
      std::wstring_view text(typed, held + count);
      heldSurrogate_ = 0;
      if (std::size_t end = text.find(kEndOfConsoleInput); end != std::wstring_view::npos) {
        text = text.substr(0, end);
        ended_ = true;
      } else if (text.back() >= 0xD800 && text.back() <= 0xDBFF) {
        heldSurrogate_ = text.back();
        text.remove_suffix(1);
      }
      pending_ = typedCodePage932Of(text);
    }
    std::size_t count = pending_.size() < size ? pending_.size() : size;
    std::memcpy(buffer, pending_.data(), count);
    pending_.erase(0, count);
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::mutex mutex_;
  std::string pending_;
  wchar_t heldSurrogate_ = 0;
  bool ended_ = false;
};

}  // namespace

std::ptrdiff_t readInput(int fd, char* buffer, std::size_t size, uint32_t* systemError) {
  HANDLE handle = streamHandle(fd);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    *systemError = ERROR_INVALID_HANDLE;
    return -1;
  }
  if (isConsoleHandle(handle)) {
    static ConsoleInput console;
    return console.read(handle, buffer, size, systemError);
  }
  DWORD count = 0;
  DWORD asked = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  if (ReadFile(handle, buffer, asked, &count, nullptr) != 0) return count;
  DWORD error = GetLastError();
  // The writing end of a pipe closed: the end of the input.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  *systemError = static_cast<uint32_t>(error);
  return -1;
}

}  // namespace ari2xls
