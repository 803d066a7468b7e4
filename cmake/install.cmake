# Installation and the Debian package.
#
#   cmake --install <build> [--prefix DIR] [--strip]   installs bin/ari2xls, its manual page,
#                                                      bash completion, copyright and changelog
#   cpack -G DEB --config <build>/CPackConfig.cmake    builds ari2xls_<version>_<arch>.deb
#
# scripts/check-install exercises both and runs lintian on the package.

include(GNUInstallDirs)

# The maintainer, whom --help names for bug reports too (cmake/maintainer.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake)

# A distribution's files are compressed with gzip -9n: no name or time stamp in the header, so
# that two builds give the same bytes.
find_program(ARI2XLS_GZIP gzip REQUIRED)
mark_as_advanced(ARI2XLS_GZIP)
set(ARI2XLS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
configure_file(${ARI2XLS_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
function(ari2xls_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ARI2XLS_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
endfunction()
ari2xls_gzip(${CMAKE_CURRENT_LIST_DIR}/../doc/ari2xls.1 ${CMAKE_BINARY_DIR}/ari2xls.1.gz)
ari2xls_gzip(${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(ari2xls_documents ALL
  DEPENDS ${CMAKE_BINARY_DIR}/ari2xls.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

install(TARGETS ari2xls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/ari2xls.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ARI2XLS_PACKAGING_DIR}/ari2xls.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ari2xls)
install(FILES ${ARI2XLS_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The watch of a folder as a systemd user service (ari2xls-watch@<escaped folder>), in the
# directory systemd searches for the units of every user's own manager. The program it runs is
# the one installed: the unit is made when it is installed, for the prefix installed into
# (cmake --install --prefix, or the package's /usr).
install(CODE "
  set(ARI2XLS_INSTALLED_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ari2xls\")
  configure_file(\"${ARI2XLS_PACKAGING_DIR}/ari2xls-watch@.service.in\"
                 \"${CMAKE_BINARY_DIR}/installed/ari2xls-watch@.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/installed/ari2xls-watch@.service DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ari2xls)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ari2xls developers")
set(CPACK_PACKAGE_CONTACT "${ARI2XLS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts lab measurement data sets into tab-separated spreadsheet tables")
# Wrapped by hand: each line becomes one line of the package's long description.
set(CPACK_PACKAGE_DESCRIPTION [=[
ari2xls converts measurement data sets into tables. A data set is a raw
channel file <base>.ari (four 16-bit header words and two series of 64 channel
values) with a companion file <base>.se in the directory d:\data\map\, which
is mapped to a directory of this machine.
It shows the header words, shifts both series to a common zero point, forms
their difference, drops channels 25, 32, 39 and 46 and writes the three
reduced series as an integer table <base>ari.xls that a spreadsheet program
opens. It asks for one base name after another in a dialogue that reads one
answer a line, converts every FILE.ari named on its command line, or watches
folders and converts each data set as the instrument finishes writing it,
also as the systemd user service ari2xls-watch@.service.]=])
# The traceback names routines through the exported dynamic symbols, which stripping keeps.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ari2xls)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ARI2XLS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the binary's shared libraries where dpkg-shlibdeps is at hand, and
# otherwise stated: the C++ runtime is linked in, so the program needs only the C library and
# zlib, which deflates the workbook.
find_program(ARI2XLS_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ARI2XLS_DPKG_SHLIBDEPS)
if(ARI2XLS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), zlib1g (>= 1:1.2.12)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/window_install.cmake)

# `cpack --config CPackSourceConfig.cmake` packs the sources without build trees or VCS data.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ari2xls-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/\\.cache/")

# The values reach the CPack configuration files as they are written here: the descriptions'
# d:\data\map\ would otherwise be read back there as escape sequences.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
