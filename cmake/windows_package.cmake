# The Windows packages, built from the Windows build (cmake/windows.cmake):
#
#   cpack -G ZIP --config <build>/CPackConfig.cmake    ari2xls-<version>-windows-x64.zip
#   cpack -G NSIS --config <build>/CPackConfig.cmake   ari2xls-<version>-windows-x64.exe, the
#                                                      installer
#
# Both hold bin\ari2xls.exe, README.txt and LICENSE.txt. The installer puts them under Program
# Files\ari2xls, adds the bin folder to the PATH of the user who installs it (a silent install,
# /S, does too) and leaves an uninstaller that takes all of it away again.
# scripts/check-windows-package builds both and checks them under Wine.

set(ARI2XLS_WINDOWS_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/windows)

# The README and the licence as Windows text files: .txt, with CR LF line ends.
foreach(document README.md:README.txt LICENSE:LICENSE.txt)
  string(REPLACE ":" ";" names ${document})
  list(GET names 0 source)
  list(GET names 1 text)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${text}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${source}
      -DOUTPUT=${CMAKE_BINARY_DIR}/${text} -P ${CMAKE_SOURCE_DIR}/cmake/crlf_text_file.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/crlf_text_file.cmake
    COMMENT "Writing ${text}")
  list(APPEND ARI2XLS_WINDOWS_DOCUMENTS ${CMAKE_BINARY_DIR}/${text})
endforeach()
add_custom_target(ari2xls_windows_documents ALL DEPENDS ${ARI2XLS_WINDOWS_DOCUMENTS})

install(TARGETS ari2xls RUNTIME DESTINATION bin)
install(FILES ${ARI2XLS_WINDOWS_DOCUMENTS} DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME ari2xls)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ari2xls developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts lab measurement data sets into tab-separated spreadsheet tables")
set(CPACK_PACKAGE_FILE_NAME ari2xls-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ari2xls)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ari2xls)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_PACKAGE_NAME "ari2xls ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "ari2xls ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH ON)
# A 64-bit installer for a 64-bit program, which also runs where Windows has no 32-bit layer
# (makensis builds a 32-bit one unless told).
set(ARI2XLS_NSIS_DEFINES [=[Target amd64-unicode

; What the uninstall leaves of the registry once everything is removed: the vendor's key (the
; uninstall takes only the package's key beneath it) and the user's PATH value where it held
; nothing but the package's folder (the uninstall empties it without deleting it).
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"
  ReadRegStr $0 HKCU "Environment" "PATH"
  StrCmp $0 "" 0 +2
    DeleteRegValue HKCU "Environment" "PATH"
FunctionEnd]=])
string(CONFIGURE "${ARI2XLS_NSIS_DEFINES}" CPACK_NSIS_DEFINES @ONLY)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
# The installer's own page of PATH choices, whose default is the current user's PATH.
set(CPACK_MODULE_PATH ${ARI2XLS_WINDOWS_PACKAGING_DIR})

# The values reach the CPack configuration as they are written here, quotes included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
