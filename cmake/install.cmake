# Installation and the Debian package.
#
#   cmake --install <build> [--prefix DIR]   installs bin/ari2xls and share/man/man1/ari2xls.1
#   cpack -G DEB --config <build>/CPackConfig.cmake   builds ari2xls_<version>_<arch>.deb
#
# scripts/check-install exercises both.

include(GNUInstallDirs)

install(TARGETS ari2xls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../doc/ari2xls.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ari2xls)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ari2xls developers")
set(CPACK_PACKAGE_CONTACT "ari2xls developers <ari2xls@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts lab measurement data sets into tab-separated spreadsheet tables")
# Wrapped by hand: each line becomes one line of the package's long description.
set(CPACK_PACKAGE_DESCRIPTION [=[
ari2xls is an interactive console converter for measurement data sets. A data
set is a raw channel file <base>.ari (four 16-bit header words and two series
of 64 channel values) with a companion file <base>.se in the directory
d:\data\map\, which is mapped to a directory of this machine.
For each base name typed, it shows the header words, shifts both series to a
common zero point, forms their difference, drops channels 25, 32, 39 and 46
and writes the three reduced series as an integer table <base>ari.xls that a
spreadsheet program opens. The dialogue reads one answer a line from standard
input, so runs can be scripted.]=])
# The traceback names routines through the exported dynamic symbols, which stripping keeps.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ari2xls)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ari2xls developers <ari2xls@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the binary's shared libraries where dpkg-shlibdeps is at hand, and
# otherwise stated: the C++ runtime is linked in, so the program needs only the C library.
find_program(ARI2XLS_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ARI2XLS_DPKG_SHLIBDEPS)
if(ARI2XLS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()

# `cpack --config CPackSourceConfig.cmake` packs the sources without build trees or VCS data.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ari2xls-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")

include(CPack)
