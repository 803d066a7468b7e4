#ifndef ARI2XLS_CONSOLE_WIN32_STREAM_HANDLE_H_
#define ARI2XLS_CONSOLE_WIN32_STREAM_HANDLE_H_

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ari2xls {

/// The system handle behind the stream number `fd`: the process's standard handles for 0, 1
/// and 2, the C runtime's descriptor otherwise; INVALID_HANDLE_VALUE (or null for a standard
/// stream the process was started without) where there is none.
HANDLE streamHandle(int fd);

/// Whether `handle` is a console (its mode can be read).
bool isConsoleHandle(HANDLE handle);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_STREAM_HANDLE_H_
