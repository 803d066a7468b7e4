# Lists the test functions of a Qt Test executable as ctest entries, one a function, after each
# link of the executable (a script for `cmake -P`, the way gtest_discover_tests does it):
#
#   cmake -DTEST_EXECUTABLE=<file> -DTEST_OUTPUT=<file.cmake> -DTEST_ENVIRONMENT=<VAR=value>
#         -DTEST_TIMEOUT=<seconds> [-DTEST_LOCK=<name>] -P qt_test_functions.cmake
#
# The executable names its test classes one a line for `<exe> -classes`, and takes the name of
# one of them first (`<exe> <class> -functions` lists that class's functions, `<exe> <class>
# <function>` runs one). Each entry is named <class>.<function>; a data-driven function is one
# entry with all its rows.

foreach(variable TEST_EXECUTABLE TEST_OUTPUT TEST_TIMEOUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "qt_test_functions.cmake: ${variable} is not set")
  endif()
endforeach()

# Runs the executable with the arguments after `variable`; its standard output in `variable`.
function(run_listing variable)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${TEST_ENVIRONMENT} ${TEST_EXECUTABLE} ${ARGN}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} ${ARGN} failed (${status}):\n${errors}")
  endif()
  set(${variable} "${listing}" PARENT_SCOPE)
endfunction()

run_listing(classes -classes)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" classes "${classes}")
if(NOT classes)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -classes named no test class")
endif()
# Written whole to a new file and then moved, so that a failed listing never leaves ctest half a
# list.
set(script "# The test functions of ${TEST_EXECUTABLE}, one ctest entry each.\n")
foreach(class IN LISTS classes)
  run_listing(listing ${class} -functions)
  string(REPLACE "\n" ";" lines "${listing}")
  set(found 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
      continue()
    endif()
    set(function ${CMAKE_MATCH_1})
    set(name ${class}.${function})
    math(EXPR found "${found} + 1")
    string(APPEND script
      "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[${class}]=] [=[${function}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES\n"
      "  ENVIRONMENT [=[${TEST_ENVIRONMENT}]=] TIMEOUT ${TEST_TIMEOUT}")
    if(TEST_LOCK)
      string(APPEND script " RESOURCE_LOCK [=[${TEST_LOCK}]=]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  if(found EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} ${class} -functions listed no test function:\n"
      "${listing}")
  endif()
endforeach()
file(WRITE ${TEST_OUTPUT}.new "${script}")
file(RENAME ${TEST_OUTPUT}.new ${TEST_OUTPUT})
