#ifndef ARI2XLS_POSIX_HOST_ADAPTERS_H_
#define ARI2XLS_POSIX_HOST_ADAPTERS_H_

// The host adapters of the terminal executable on a POSIX system, by the names main.cpp wires.
// The build makes this file main.cpp's "host_adapters.h" on Linux (src/CMakeLists.txt).

#include "console/posix_output_stream.h"
#include "console/posix_terminal_console.h"
#include "console/posix_terminal_facts.h"
#include "hostfs/posix_drives.h"
#include "hostfs/posix_file_system.h"

namespace ari2xls::host {

/// What the file systems of all conversion contexts share: `Drives(DriveMap, hostCodeset)`.
using Drives = PosixDrives;
/// The files of one conversion context over the shared drives: `FileSystem(Drives&)`.
using FileSystem = PosixFileSystem;
/// The console on a terminal, made from a ConsoleSetup.
using Console = TerminalConsole;
/// What a Console is started with.
using ConsoleSetup = TerminalConsoleSetup;
/// Bytes out of the process on a standard stream: `OutputStream(1)` for standard output.
using OutputStream = PosixOutputStream;
/// Whether a standard stream is a terminal, and how wide: `TerminalFacts(2)`.
using TerminalFacts = PosixTerminalFacts;

}  // namespace ari2xls::host

#endif  // ARI2XLS_POSIX_HOST_ADAPTERS_H_
