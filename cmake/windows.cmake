# The Windows build, cross-compiled with cmake/windows-toolchain.cmake and tested under Wine
# (scripts/build-windows does both). Included by CMakeLists.txt when the target is Windows, after
# the compile flags both builds share and before the rooms: the rooms and their tests are the
# same lists as on Linux, with the win32_* files in place of the posix_* and linux_* ones
# (cmake/platform_files.cmake).

# MinGW's stack protector and checked C calls live in libssp, which the link takes only when it
# is told that the objects use them.
add_link_options(-fstack-protector-strong)

# Each program of this build runs under Wine wherever the build would run it: ctest and add_test
# start it through scripts/wine-run. The tests of a GoogleTest program are listed when ctest
# runs, inside its Wine session; listing them after the link would start Wine at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Qt is not there for Windows: no window. The workbook writer builds as on Linux, where zlib
# for Windows is in the cross environment (libz-mingw-w64-dev): its static library, so that the
# program stays one file with no DLL beside it. Without it --workbook is refused as on Linux.
set(ARI2XLS_WINDOW OFF)
set(ZLIB_USE_STATIC_LIBS ON)

# --- GoogleTest, built from Debian's sources with this build's compiler -----------------------
# /usr/src/googletest is what the googletest package installs; the Linux build's libgtest-dev
# libraries are for Linux and cannot be linked here. Its targets are GTest::gtest and
# GTest::gtest_main, the names find_package(GTest) gives the Linux build, and find_package(GTest)
# finds them here too, through a configuration file that names nothing else.
set(ARI2XLS_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, compiled by the Windows build")
if(ARI2XLS_TESTS AND EXISTS ${ARI2XLS_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  # Not installed with the program; a static library as the Linux one.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(${ARI2XLS_GOOGLETEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  set(ARI2XLS_GTEST_CONFIG_DIR ${CMAKE_BINARY_DIR}/googletest-config)
  file(WRITE ${ARI2XLS_GTEST_CONFIG_DIR}/GTestConfig.cmake
    "# GTest::gtest and GTest::gtest_main are built by this build (cmake/windows.cmake).\n")
  set(GTest_DIR ${ARI2XLS_GTEST_CONFIG_DIR} CACHE PATH "" FORCE)
elseif(ARI2XLS_TESTS)
  message(STATUS "GoogleTest's sources are not in ${ARI2XLS_GOOGLETEST_SOURCE_DIR} (the "
    "googletest package provides them)")
endif()

# --- What does not build for Windows yet -------------------------------------------------------
# Portable files that still use a POSIX or glibc call, and the tests that do or that need a
# function whose Windows file is not written yet: each is left out here, with what it waits for.
set(ARI2XLS_NOT_YET_PORTED
  # Tests of the POSIX file system's replacement file, by O_TMPFILE, links and modes
  # (tests/hostfs/win32_file_system_test.cpp tests the Windows one), and of batches over
  # PosixDrives whose operands are POSIX paths of UTF-8 host names.
  tests/hostfs/file_replacement_test.cpp tests/batch/batch_conversion_test.cpp)
