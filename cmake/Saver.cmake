# The screensavers' files. On Linux the hack goes where Debian's xscreensaver runs hacks from
# (libexec/xscreensaver, which it puts first on the hack's PATH), a link to it in bin, and its
# settings where xscreensaver-settings reads them (share/xscreensaver/config); on Windows
# zelvane.scr joins the zip. Included by cmake/Install.cmake and cmake/WindowsPackage.cmake.
if(WIN32)
  if(TARGET zelvane-scr)
    list(APPEND ZELVANE_PACKAGE_PROGRAMS zelvane-scr)
  endif()
  return()
endif()
if(NOT TARGET zelvane-saver)
  return()
endif()
target_compile_definitions(zelvane-saver PRIVATE ZELVANE_SAMPLE_DIR="${ZELVANE_SAMPLE_DIR}")
install(TARGETS zelvane-saver RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
# And by its name on the user's PATH, for --install and for trying it out.
file(RELATIVE_PATH hack_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/zelvane-saver)
file(CREATE_LINK ${hack_from_bin} ${CMAKE_BINARY_DIR}/packaging/zelvane-saver-link SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zelvane-saver-link DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME zelvane-saver)
configure_file(${PROJECT_SOURCE_DIR}/saver/zelvane-saver.xml.in
  ${CMAKE_BINARY_DIR}/packaging/zelvane-saver.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zelvane-saver.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# The hack is of use where xscreensaver is.
set(CPACK_DEBIAN_PACKAGE_ENHANCES xscreensaver)
