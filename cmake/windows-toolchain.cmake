# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers:
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake
#
# (scripts/build-windows does this and runs the tests under Wine.) The compilers are the ones
# with POSIX threads, since the C++ standard library's threads, mutexes and condition variables
# need them. Every program is linked statically, the C++ runtime, libgcc and the threads library
# included, so that an .exe runs with no DLL beside it: it imports only the system's own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ARI2XLS_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${ARI2XLS_MINGW_TRIPLET}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${ARI2XLS_MINGW_TRIPLET}-g++-posix)
find_program(CMAKE_RC_COMPILER ${ARI2XLS_MINGW_TRIPLET}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_C_COMPILER)
  message(FATAL_ERROR "${ARI2XLS_MINGW_TRIPLET}-g++-posix not found "
    "(scripts/install-windows-deps installs g++-mingw-w64-x86-64-posix)")
endif()

# Libraries, headers and packages come from the cross environment only (zlib for Windows is
# /usr/x86_64-w64-mingw32/lib/libz.a), never from the build machine's own /usr; the programs
# the build runs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${ARI2XLS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
