# The Windows build, cross-compiled with cmake/windows-toolchain.cmake and tested under Wine
# (scripts/build-windows does both). Included by CMakeLists.txt when the target is Windows, after
# the options and compile flags both builds share.
#
# The rooms that compile for Windows are built here with their unit tests; the rooms that still
# include POSIX headers are left out until their Windows files stand beside the POSIX ones.

# MinGW's stack protector and checked C calls live in libssp, which the link takes only when it
# is told that the objects use them.
add_link_options(-fstack-protector-strong)

# Each program of this build runs under Wine wherever the build would run it: ctest, the test
# discovery and add_test start it through scripts/wine-run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run)

# The programs stay at the top of the build tree, where the scripts look for them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# --- GoogleTest, built from Debian's sources with this build's compiler -----------------------
# /usr/src/googletest is what the googletest package installs; the Linux build's libgtest-dev
# libraries are for Linux and cannot be linked here. Its targets are GTest::gtest and
# GTest::gtest_main, the names find_package(GTest) gives the Linux build, and find_package(GTest)
# finds them here too.
set(ARI2XLS_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, compiled by the Windows build")
if(ARI2XLS_TESTS)
  if(EXISTS ${ARI2XLS_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
    # Not installed with the program; a static library as the Linux one.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_SHARED_LIBS OFF)
    add_subdirectory(${ARI2XLS_GOOGLETEST_SOURCE_DIR}/googletest
                     ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(ARI2XLS_GTEST_CONFIG_DIR ${CMAKE_BINARY_DIR}/googletest-config)
    file(WRITE ${ARI2XLS_GTEST_CONFIG_DIR}/GTestConfig.cmake
      "# GTest::gtest and GTest::gtest_main are built by this build (cmake/windows.cmake).\n")
    set(GTest_DIR ${ARI2XLS_GTEST_CONFIG_DIR} CACHE PATH "" FORCE)
  endif()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest's sources not found in ${ARI2XLS_GOOGLETEST_SOURCE_DIR}: the "
      "tests are not built (the googletest package provides them)")
    set(ARI2XLS_TESTS OFF)
  endif()
endif()

# --- The rooms that compile for Windows --------------------------------------------------------
# Each a library as on Linux. What they include of console/, hostfs/ and charset/ is only
# interfaces and constants, headers that compile anywhere.
function(ari2xls_windows_room room)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINKS")
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/${room}/)
  add_library(ari2xls_${room} STATIC ${ARG_SOURCES})
  target_include_directories(ari2xls_${room} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(ari2xls_${room} PUBLIC ${ARG_LINKS})
endfunction()

# Without traceback_table.cpp, which names routines with dladdr.
ari2xls_windows_room(recordio
  SOURCES bounded_numeric_token.cpp call_frames.cpp checked_table.cpp diagnostic_catalog.cpp
    division_check.cpp end_of_run_question.cpp fatal_io_error.cpp field_format.cpp
    file_unit.cpp fixed_text.cpp float_environment.cpp free_form_reader.cpp
    free_form_writer.cpp real_token.cpp run_end.cpp unit_table.cpp
  LINKS Threads::Threads)
ari2xls_windows_room(datafiles
  SOURCES channel_tables.cpp companion_file.cpp raw_channel_file.cpp reduced_table_file.cpp
  LINKS ari2xls_recordio)
ari2xls_windows_room(driver
  SOURCES channel_reduction.cpp conversion_driver.cpp data_set_conversion.cpp
    data_set_names.cpp program.cpp
  LINKS ari2xls_datafiles ari2xls_recordio)

if(ARI2XLS_TESTS)
  enable_testing()
  include(GoogleTest)

  # The unit tests of the rooms above, but those that reach the traceback's table (the end of a
  # run shows it: the run end's and the conversion driver's) until it builds here.
  set(ARI2XLS_WINDOWS_UNIT_TESTS
    recordio/bounded_numeric_token_test.cpp recordio/division_check_test.cpp
    recordio/end_of_run_question_test.cpp recordio/field_format_test.cpp
    recordio/file_unit_test.cpp recordio/fixed_text_test.cpp recordio/float_environment_test.cpp
    recordio/free_form_reader_test.cpp recordio/free_form_writer_test.cpp
    recordio/real_token_test.cpp recordio/unit_table_test.cpp
    datafiles/channel_tables_test.cpp datafiles/companion_file_test.cpp
    datafiles/reduced_table_file_test.cpp
    driver/channel_reduction_test.cpp
    driver/data_set_names_test.cpp)
  list(TRANSFORM ARI2XLS_WINDOWS_UNIT_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/)
  add_executable(unit_tests ${ARI2XLS_WINDOWS_UNIT_TESTS})
  target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(unit_tests PRIVATE ari2xls_driver GTest::gtest GTest::gtest_main)
  # Listed when ctest runs, inside its Wine session: listing them after the link would start
  # Wine at build time.
  gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endif()

# A Windows console program of the tests' own, which the end-to-end harness runs under Wine to
# show that the standard streams, the arguments, the environment and the exit status reach a
# Windows program and come back unchanged.
add_executable(stdio_probe ${CMAKE_SOURCE_DIR}/tests/windows/stdio_probe.cpp)

include(${CMAKE_SOURCE_DIR}/cmake/windows_package.cmake)
