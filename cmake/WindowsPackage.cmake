# zelvane-VERSION-windows-x64.zip (64-bit Windows) or zelvane-VERSION-windows-x86.zip (32-bit):
# one folder of the same name holding the programs, the sample files, LICENSE.txt and a
# README.txt for Windows users. Cross-built by scripts/windows; the zip's bytes depend only on
# the sources (packaging/write_zip.py).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZELVANE_WINDOWS_BITS 32)
  set(ZELVANE_WINDOWS_CPU x86)
else()
  set(ZELVANE_WINDOWS_BITS 64)
  set(ZELVANE_WINDOWS_CPU x64)
endif()
set(ZELVANE_PACKAGE_NAME zelvane-${PROJECT_VERSION}-windows-${ZELVANE_WINDOWS_CPU})
set(ZELVANE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/${ZELVANE_PACKAGE_NAME})
set(ZELVANE_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/${ZELVANE_PACKAGE_NAME}.zip)

# The programs the zip holds (targets) and further files (paths). A program of its own adds itself
# with list(APPEND ZELVANE_PACKAGE_PROGRAMS TARGET) in a cmake file included here.
set(ZELVANE_PACKAGE_PROGRAMS zelvane zelvane-kit zelvane-play)
set(ZELVANE_PACKAGE_FILES)
# (programs of their own hook in here, one include each)
include(${CMAKE_CURRENT_LIST_DIR}/Saver.cmake)

list(TRANSFORM ZELVANE_SHOW_FILES PREPEND ${PROJECT_SOURCE_DIR}/assets/
  OUTPUT_VARIABLE ZELVANE_PACKAGE_ASSETS)
list(APPEND ZELVANE_PACKAGE_FILES ${ZELVANE_PACKAGE_ASSETS})

# The texts with Windows' own line ends, so Notepad of any age shows them as meant; the README's
# title underlined to its length, whatever the version.
set(ZELVANE_README_TITLE "Zelvane ${PROJECT_VERSION} for Windows")
string(LENGTH "${ZELVANE_README_TITLE}" length)
string(REPEAT "=" ${length} ZELVANE_README_RULE)
set(texts ${CMAKE_BINARY_DIR}/package-texts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt ${texts}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
list(APPEND ZELVANE_PACKAGE_FILES ${texts}/README.txt ${texts}/LICENSE.txt)

# Each program's version resource (Explorer's Properties, Details): the project's version, the
# license's copyright line.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZELVANE_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" ZELVANE_RC_HOLDER "${ZELVANE_RC_COPYRIGHT}")
string(APPEND ZELVANE_RC_COPYRIGHT ", MIT License")
string(REPLACE "." "," ZELVANE_RC_VERSION "${PROJECT_VERSION}.0")
set(ZELVANE_RC_DESCRIPTION_zelvane "Zelvane, the show")
set(ZELVANE_RC_DESCRIPTION_zelvane-play "Zelvane at a steady pace")
set(ZELVANE_RC_DESCRIPTION_zelvane-kit "Zelvane's kit: pictures, videos, shapes, traces")
set(ZELVANE_RC_DESCRIPTION_zelvane-scr "Zelvane as a screensaver")
foreach(program IN LISTS ZELVANE_PACKAGE_PROGRAMS)
  if(NOT TARGET ${program})
    continue()  # defined later: the version check of the Windows step tells
  endif()
  get_target_property(ZELVANE_RC_NAME ${program} OUTPUT_NAME)
  if(NOT ZELVANE_RC_NAME)
    set(ZELVANE_RC_NAME ${program})
  endif()
  get_target_property(suffix ${program} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(ZELVANE_RC_FILE_NAME ${ZELVANE_RC_NAME}${suffix})
  set(ZELVANE_RC_DESCRIPTION "${ZELVANE_RC_DESCRIPTION_${program}}")
  if(ZELVANE_RC_DESCRIPTION STREQUAL "")
    set(ZELVANE_RC_DESCRIPTION "Zelvane")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-version.rc.in ${texts}/${program}-version.rc
    @ONLY)
  target_sources(${program} PRIVATE ${texts}/${program}-version.rc)
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The time the zip's entries carry: scripts/windows writes it here when it changes, so that a new
# commit packs again.
set(epoch_file ${CMAKE_BINARY_DIR}/source-date-epoch)
if(NOT EXISTS ${epoch_file})
  file(WRITE ${epoch_file} "")
endif()
set(programs)
foreach(program IN LISTS ZELVANE_PACKAGE_PROGRAMS)
  list(APPEND programs $<TARGET_FILE:${program}>)
endforeach()
# Packed afresh from an empty folder, so that nothing left from an earlier build (or version)
# travels along.
add_custom_command(OUTPUT ${ZELVANE_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVANE_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${programs} ${ZELVANE_PACKAGE_FILES} ${ZELVANE_PACKAGE_DIR}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/write_zip.py ${ZELVANE_PACKAGE_ZIP}
    ${ZELVANE_PACKAGE_DIR} ${CMAKE_STRIP}
  DEPENDS ${ZELVANE_PACKAGE_PROGRAMS} ${ZELVANE_PACKAGE_FILES}
    ${PROJECT_SOURCE_DIR}/packaging/write_zip.py ${PROJECT_SOURCE_DIR}/packaging/release_file.py
    ${epoch_file}
  COMMENT "Packing ${ZELVANE_PACKAGE_ZIP}"
  VERBATIM)
add_custom_target(package-zip DEPENDS ${ZELVANE_PACKAGE_ZIP})

# The installer, zelvane-VERSION-windows-x64.msi (or -x86.msi), of the zip's folder (its
# programs stripped) with msitools' wixl: packaging/zelvane.wxs, packaging/write_msi.py.
find_program(ZELVANE_WIXL wixl)
if(ZELVANE_WIXL)
  set(ZELVANE_PACKAGE_MSI ${CMAKE_BINARY_DIR}/${ZELVANE_PACKAGE_NAME}.msi)
  add_custom_command(OUTPUT ${ZELVANE_PACKAGE_MSI}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/write_msi.py
      ${ZELVANE_PACKAGE_MSI} ${ZELVANE_PACKAGE_DIR} ${ZELVANE_WINDOWS_CPU} ${PROJECT_VERSION}
      ${ZELVANE_RC_HOLDER} ${ZELVANE_WIXL}
    DEPENDS ${ZELVANE_PACKAGE_ZIP} ${PROJECT_SOURCE_DIR}/packaging/write_msi.py
      ${PROJECT_SOURCE_DIR}/packaging/release_file.py ${PROJECT_SOURCE_DIR}/packaging/pin_summary.py
      ${PROJECT_SOURCE_DIR}/packaging/zelvane.wxs
    COMMENT "Writing ${ZELVANE_PACKAGE_MSI}"
    VERBATIM)
  add_custom_target(package-msi DEPENDS ${ZELVANE_PACKAGE_MSI})
else()
  message(STATUS "wixl not found: no Windows installer (Debian's package wixl)")
endif()
