#ifndef ARI2XLS_WIN32_HOST_ADAPTERS_H_
#define ARI2XLS_WIN32_HOST_ADAPTERS_H_

// The host adapters of the terminal executable on Windows, by the names main.cpp wires. The
// build makes this file main.cpp's "host_adapters.h" on Windows (src/CMakeLists.txt).

#include "console/win32_output_stream.h"
#include "console/win32_terminal_console.h"
#include "console/win32_terminal_facts.h"
#include "hostfs/win32_drives.h"
#include "hostfs/win32_file_system.h"

namespace ari2xls::host {

/// What the file systems of all conversion contexts share: `Drives(DriveMap, hostCodeset)`.
using Drives = Win32Drives;
/// The files of one conversion context over the shared drives: `FileSystem(Drives&)`.
using FileSystem = Win32FileSystem;
/// The console of the process, made from a ConsoleSetup.
using Console = TerminalConsole;
/// What a Console is started with.
using ConsoleSetup = TerminalConsoleSetup;
/// Bytes out of the process on a standard stream: `OutputStream(1)` for standard output.
using OutputStream = Win32OutputStream;
/// Whether a standard stream is a console, and how wide: `TerminalFacts(2)`.
using TerminalFacts = Win32TerminalFacts;

}  // namespace ari2xls::host

#endif  // ARI2XLS_WIN32_HOST_ADAPTERS_H_
