/*
 * Sends a standard stream's bytes through writeAll and judges readiness by the handle alone.
 */
#include "console/win32_output_stream.h"

#include "console/win32_stream_handle.h"
#include "console/write_all.h"

namespace ari2xls {

uint32_t Win32OutputStream::write(std::string_view bytes) { return writeAll(stream_, bytes); }

// The deadline goes unused; false means no handle, not a timeout.
bool Win32OutputStream::waitUntilWritable(std::chrono::steady_clock::time_point) {
  HANDLE handle = streamHandle(stream_);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace ari2xls
