# The rooms of src/: one static library a room, which sees the headers of its own room and of the
# rooms it names, and no others.
#
# Every header is included as "<room>/<file>.h". A room's include root is a directory of the
# build tree of its own, rooms/<room>, holding nothing but a link <room> to src/<room>; src/
# itself is on no include path. So a source finds the headers of a room only when its target
# links that room's library (or sees its headers on purpose, ari2xls_see_headers), and an
# include across rooms that the build does not list fails to compile.
#
# Every .cpp and .h under src/<room>/ and tests/<room>/ is listed once, by a room, an executable
# or a test target; ari2xls_check_every_file_listed() stops the configure step at a file that is
# not, so that a new file is never left out of the build unnoticed (a source left out of a test
# would otherwise silently drop its tests).

include(${CMAKE_CURRENT_LIST_DIR}/platform_files.cmake)

# The include root of `room` in the build tree, made at the first call.
function(ari2xls_room_root room variable)
  set(root ${CMAKE_BINARY_DIR}/rooms/${room})
  set(link ${root}/${room})
  set(target ${CMAKE_SOURCE_DIR}/src/${room})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  # Made again only when it points elsewhere, so that a configure step touches nothing.
  if(NOT current STREQUAL target)
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${link})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endif()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# Notes `files` (paths relative to the top of the source tree) as listed by the build.
function(ari2xls_listed)
  set_property(GLOBAL APPEND PROPERTY ARI2XLS_LISTED_FILES ${ARGN})
endfunction()

# ari2xls_room(<room> SOURCES <file>... [PUBLIC <room>...] [PRIVATE <room>...])
#
# The library ari2xls_<room> of the files of src/<room>/ named in SOURCES (headers too, so that
# the list is the room's whole contents). PUBLIC names the rooms whose headers the room's own
# headers include, so that every user of the room sees them as well; PRIVATE those that only its
# sources include. A room named must have been defined before. Of the files of a platform, the
# library holds those of the platform built for (cmake/platform_files.cmake).
function(ari2xls_room room)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;PUBLIC;PRIVATE")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ari2xls_room(${room}): unexpected ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(sources ${ARG_SOURCES})
  list(TRANSFORM sources PREPEND src/${room}/)
  ari2xls_listed(${sources})
  ari2xls_platform_files(sources ${sources})
  list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(ari2xls_${room} STATIC ${sources})
  ari2xls_room_root(${room} root)
  target_include_directories(ari2xls_${room} PUBLIC ${root})
  foreach(scope PUBLIC PRIVATE)
    foreach(other IN LISTS ARG_${scope})
      if(NOT TARGET ari2xls_${other})
        message(FATAL_ERROR "room ${room} names room ${other}, which is not defined before it")
      endif()
      target_link_libraries(ari2xls_${room} ${scope} ari2xls_${other})
    endforeach()
  endforeach()
endfunction()

# ari2xls_see_headers(<target> <PUBLIC|PRIVATE> <room>...): `target` sees the headers of the
# rooms without linking their code, for a program that uses only what a header defines (a text,
# an interface), as the benchmarks' floors and the fuzz targets' own adapters do.
function(ari2xls_see_headers target scope)
  foreach(room IN LISTS ARGN)
    ari2xls_room_root(${room} root)
    target_include_directories(${target} ${scope} ${root})
  endforeach()
endfunction()

# ari2xls_check_every_file_listed(<folder>...): stops the configure step at a .cpp or .h under
# the folders (src, tests) that no target lists, whether built in this configuration or not. The
# folders are looked at when the build is configured, not at every build: the lists are what is
# built.
function(ari2xls_check_every_file_listed)
  get_property(listed GLOBAL PROPERTY ARI2XLS_LISTED_FILES)
  set(patterns "")
  foreach(folder IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE present RELATIVE ${CMAKE_SOURCE_DIR} ${patterns})
  set(unlisted "")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed)
      string(APPEND unlisted "\n  ${file}")
    endif()
  endforeach()
  if(unlisted)
    message(FATAL_ERROR "Files that no list of src/CMakeLists.txt or tests/CMakeLists.txt "
      "names:${unlisted}")
  endif()
endfunction()

# ari2xls_platform_header(<target> <header>): `target` finds "<header>" as the file of the
# platform built for, src/<platform>_<header> (posix_ or win32_), through an include root of its
# own in the build tree, rooms/<target>, holding a link <header> to that file. A portable source
# (main.cpp) so names the platform's adapters with no #ifdef. Both platforms' files are listed.
function(ari2xls_platform_header target header)
  ari2xls_listed(src/posix_${header} src/win32_${header})
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  set(link ${root}/${header})
  set(file ${CMAKE_SOURCE_DIR}/src/${ARI2XLS_PLATFORM}_${header})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL file)
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${link})
    file(CREATE_LINK ${file} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
