# zelvane-windows.zip (64-bit Windows) or zelvane-windows-x86.zip (32-bit): both programs, the
# sample files and a short README. Cross-built by scripts/windows.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZELVANE_WINDOWS_BITS 32)
  set(ZELVANE_PACKAGE_NAME zelvane-windows-x86)
else()
  set(ZELVANE_WINDOWS_BITS 64)
  set(ZELVANE_PACKAGE_NAME zelvane-windows)
endif()
set(ZELVANE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/${ZELVANE_PACKAGE_NAME})
set(ZELVANE_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/${ZELVANE_PACKAGE_NAME}.zip)

# Windows' own line ends, so Notepad of any age shows it as meant.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt ${ZELVANE_PACKAGE_DIR}/README.txt
  @ONLY NEWLINE_STYLE CRLF)

set(ZELVANE_PACKAGE_ASSETS)
foreach(file IN LISTS ZELVANE_SHOW_FILES)
  list(APPEND ZELVANE_PACKAGE_ASSETS ${PROJECT_SOURCE_DIR}/assets/${file})
endforeach()

set(ZELVANE_STRIP_COMMANDS)
if(CMAKE_STRIP)
  set(ZELVANE_STRIP_COMMANDS
    COMMAND ${CMAKE_STRIP} ${ZELVANE_PACKAGE_DIR}/zelvane.exe ${ZELVANE_PACKAGE_DIR}/zelvane-kit.exe)
endif()

add_custom_command(OUTPUT ${ZELVANE_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zelvane> $<TARGET_FILE:zelvane-kit>
    ${ZELVANE_PACKAGE_ASSETS} ${ZELVANE_PACKAGE_DIR}
  ${ZELVANE_STRIP_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZELVANE_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZELVANE_PACKAGE_ZIP} --format=zip
    zelvane.exe zelvane-kit.exe ${ZELVANE_SHOW_FILES} README.txt
  WORKING_DIRECTORY ${ZELVANE_PACKAGE_DIR}
  DEPENDS zelvane zelvane-kit ${ZELVANE_PACKAGE_ASSETS} ${ZELVANE_PACKAGE_DIR}/README.txt
  COMMENT "Packing ${ZELVANE_PACKAGE_ZIP}"
  VERBATIM)
add_custom_target(package-zip DEPENDS ${ZELVANE_PACKAGE_ZIP})
