#ifndef ARI2XLS_TESTS_SUPPORT_PLATFORM_FILE_SYSTEM_H_
#define ARI2XLS_TESTS_SUPPORT_PLATFORM_FILE_SYSTEM_H_

// The file system of the platform the tests are built for, for the tests of the rooms above it
// that convert real files, so that they are the same tests on every platform.

#ifdef _WIN32
#include "hostfs/win32_drives.h"
#include "hostfs/win32_file_system.h"
#else
#include "hostfs/posix_drives.h"
#include "hostfs/posix_file_system.h"
#endif

namespace ari2xls::testing {

#ifdef _WIN32
/// What the platform's file systems of several contexts share.
using PlatformDrives = Win32Drives;
/// The platform's file system of one context.
using PlatformFileSystem = Win32FileSystem;
#else
/// What the platform's file systems of several contexts share.
using PlatformDrives = PosixDrives;
/// The platform's file system of one context.
using PlatformFileSystem = PosixFileSystem;
#endif

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_SUPPORT_PLATFORM_FILE_SYSTEM_H_
