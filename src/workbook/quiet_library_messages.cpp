#include "workbook/quiet_library_messages.h"

#include <stdio.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>

namespace ari2xls {
namespace {

/// Whether this thread's writes to the standard error stream are dropped.
thread_local bool quietThread = false;
/// The standard error stream as it was, which every other thread's writes reach.
FILE* passedTo = nullptr;

/// The stream's write: dropped on a quiet thread, else passed on whole.
ssize_t writeUnlessQuiet(void*, const char* bytes, size_t size) {
  if (quietThread) return static_cast<ssize_t>(size);
  size_t written = std::fwrite(bytes, 1, size, passedTo);
  std::fflush(passedTo);
  return written == 0 && size != 0 ? -1 : static_cast<ssize_t>(written);
}

/// Puts a stream of its own in place of the C library's standard error stream, once: the
/// library writes there through the global `stderr`, so no other way keeps its messages away
/// from the terminal without keeping the converter's own away too.
void installFilter() {
  static std::once_flag once;
  std::call_once(once, [] {
    cookie_io_functions_t functions = {};
    functions.write = writeUnlessQuiet;
    FILE* filter = ::fopencookie(nullptr, "w", functions);
    // Without it the library's messages show; nothing else changes.
    if (filter == nullptr) return;
    // Unbuffered, as the stream it stands for: every write passes at once, in order.
    std::setvbuf(filter, nullptr, _IONBF, 0);
    passedTo = stderr;
    std::atomic_ref<FILE*>(stderr).store(filter);
  });
}

}  // namespace

QuietLibraryMessages::QuietLibraryMessages() : wasQuiet_(quietThread) {
  installFilter();
  quietThread = true;
}

QuietLibraryMessages::~QuietLibraryMessages() { quietThread = wasQuiet_; }

}  // namespace ari2xls
