# Which files of src/ and tests/ a build compiles. A file that calls the operating system carries
# its platform in its name (src/README.md): posix_* and linux_* files are the Linux build's,
# win32_* files the Windows build's, and a test of one is named so too
# (posix_file_system_test.cpp). Every other file is portable and compiled by both.
#
# A portable file that does not build on this platform yet is named, with the reason, in
# ARI2XLS_NOT_YET_PORTED (paths from the top of the source tree; cmake/windows.cmake sets it):
# it is left out, and so must be what uses it.

if(WIN32)
  set(ARI2XLS_PLATFORM win32)
else()
  set(ARI2XLS_PLATFORM posix)
endif()

# ari2xls_platform_files(<variable> <file>...): the files (paths from the top of the source tree)
# that this build compiles.
function(ari2xls_platform_files variable)
  set(built "")
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "^(posix|linux)_")
      set(platform posix)
    elseif(name MATCHES "^win32_")
      set(platform win32)
    else()
      set(platform ${ARI2XLS_PLATFORM})
    endif()
    if(platform STREQUAL ARI2XLS_PLATFORM AND NOT file IN_LIST ARI2XLS_NOT_YET_PORTED)
      list(APPEND built ${file})
    endif()
  endforeach()
  set(${variable} ${built} PARENT_SCOPE)
endfunction()
