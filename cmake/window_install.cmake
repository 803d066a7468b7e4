# The second package, ari2xls-window: the converter in a desktop window, with its desktop entry,
# icon and manual page. Included by install.cmake before CPack; every install rule that names no
# component belongs to the terminal package ari2xls, which keeps its one dependency.
#
#   cpack -G DEB --config <build>/CPackConfig.cmake   builds ari2xls_<version>_<arch>.deb and
#                                                     ari2xls-window_<version>_<arch>.deb
#
# scripts/check-window-package checks the second one.

set(ARI2XLS_WINDOW_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)

if(ARI2XLS_WINDOW)
  install(TARGETS ari2xls-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  find_program(ARI2XLS_WINDOW_GZIP gzip REQUIRED)
  mark_as_advanced(ARI2XLS_WINDOW_GZIP)
  # Compressed as a distribution's manual pages are: no name or time stamp in the header.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/ari2xls-window.1.gz
    COMMAND ${ARI2XLS_WINDOW_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/../doc/ari2xls-window.1
            > ${CMAKE_BINARY_DIR}/ari2xls-window.1.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../doc/ari2xls-window.1
    COMMENT "Compressing ari2xls-window.1")
  add_custom_target(ari2xls_window_documents ALL DEPENDS ${CMAKE_BINARY_DIR}/ari2xls-window.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/ari2xls-window.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/ari2xls-window.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/ari2xls-window.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  # The icon drawn at the sizes a desktop without an SVG renderer looks for.
  foreach(size 48 64 128 256)
    install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/icons/ari2xls-window-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ari2xls-window.png COMPONENT window)
  endforeach()
  # The software centre's entry, the type of the raw channel files that the desktop entry opens,
  # and the completion of the window's command line.
  install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/ari2xls-window.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.example.ari2xls.window.metainfo.xml
          COMPONENT window)
  install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/ari2xls-window.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ari2xls-window.xml
          COMPONENT window)
  install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/ari2xls-window.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ari2xls-window
          COMPONENT window)
  if(EXISTS ${ARI2XLS_WINDOW_PACKAGING_DIR}/copyright)
    install(FILES ${ARI2XLS_WINDOW_PACKAGING_DIR}/copyright
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ari2xls-window COMPONENT window)
  endif()
  if(EXISTS ${CMAKE_BINARY_DIR}/changelog.gz OR TARGET ari2xls_documents)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ari2xls-window COMPONENT window)
  endif()
endif()

# One package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME ari2xls)
# The summary line of both packages is CPACK_PACKAGE_DESCRIPTION_SUMMARY; what follows is each
# package's own.
set(CPACK_COMPONENT_TERMINAL_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(ARI2XLS_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME ari2xls-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION science)
  # The Japanese of the dialogue needs a font that has it.
  # Qt's own texts (the boxes' buttons, the folder dialog) in Japanese come from its translations.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
  if(NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
        "libqt6charts6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libstdc++6, libc6 (>= 2.34), zlib1g (>= 1:1.2.12)")
  endif()
  # Wrapped by hand: each line becomes one line of the package's long description.
  set(CPACK_COMPONENT_WINDOW_DESCRIPTION [=[
ari2xls-window is the converter of the ari2xls package in a window of its own,
started from the desktop's application menu. The dialogue runs in a text
window in a fixed-width font; the status bar shows whether the converter runs,
is paused or has finished, and whether it waits for typed input. Diagnostics
and the end-of-run question are message boxes. The Program menu pauses and
resumes the conversion, and File > Data folder... chooses the folder that
stands for d:\data\map\. A pane beside the dialogue draws the curves of the
last data set converted.]=])
endif()
