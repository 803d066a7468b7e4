#include "console/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "console/win32_stream_handle.h"

namespace ari2xls {
namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// Whether `handle` names nothing in this process: a value the parent passed that was never
// made valid here. A file opened later could get that value and take the stream's place.
bool isStaleHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

}  // namespace

bool occupyClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The console reads and writes the process's standard handles: one that names nothing is
    // dropped, so that its use fails as on a closed stream whatever is opened later.
    if (isStaleHandle(GetStdHandle(kStandardHandles[fd])))
      SetStdHandle(kStandardHandles[fd], nullptr);
    // The C runtime's descriptor: one that is not open at all gets a handle of the null device
    // that can be neither read nor written, so that no descriptor opened later takes its number.
    if (_get_osfhandle(fd) == -1) {
      HANDLE placeholder = CreateFileW(L"NUL", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
      if (placeholder == INVALID_HANDLE_VALUE) return false;
      int taken = _open_osfhandle(reinterpret_cast<intptr_t>(placeholder), _O_RDONLY);
      if (taken != fd) {
        if (taken >= 0) {
          _close(taken);
        } else {
          CloseHandle(placeholder);
        }
        return false;
      }
    }
    // Bytes, never text: the runtime's own writes add no CR and its reads keep every byte.
    _setmode(fd, _O_BINARY);
  }
  return true;
}

}  // namespace ari2xls
