/*
 * Turns stream numbers into system handles and tells consoles from redirected streams.
 */
#include "console/win32_stream_handle.h"

#include <io.h>

namespace ari2xls {

HANDLE streamHandle(int fd) {
  switch (fd) {
    // Looked up afresh at each call, so an earlier SetStdHandle takes effect.
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
}

bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for pipes and files.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace ari2xls
