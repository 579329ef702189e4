# What `cmake --install` puts where (GNUInstallDirs), and the Debian package made by CPack.
# Debian and the other systems name the documentation folder after the package.
set(CMAKE_INSTALL_DOCDIR share/doc/zelvane CACHE PATH "Documentation (share/doc/zelvane)")
include(GNUInstallDirs)

set(ZELVANE_SAMPLE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/zelvane)
target_compile_definitions(zelvane-kit PRIVATE ZELVANE_VERSION="${PROJECT_VERSION}"
  ZELVANE_SAMPLE_DIR="${ZELVANE_SAMPLE_DIR}")

# The programs, and the sample show in a folder of its own: the show reads its files from the
# current folder, so `cd /usr/share/zelvane && zelvane` (or the desktop entry) runs it.
list(TRANSFORM ZELVANE_SHOW_FILES PREPEND ${PROJECT_SOURCE_DIR}/assets/
  OUTPUT_VARIABLE ZELVANE_SAMPLE_PATHS)
if(TARGET zelvane)
  install(TARGETS zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS zelvane-kit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZELVANE_SAMPLE_PATHS} DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvane)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
