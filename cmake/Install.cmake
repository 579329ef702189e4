# What `cmake --install` puts where (GNUInstallDirs), and the Debian package made by CPack
# (`cpack -G DEB`, or scripts/package). The files it installs beside the programs are made from
# packaging/.
# Debian and the other systems name the documentation folder after the package.
set(CMAKE_INSTALL_DOCDIR share/doc/zelvane CACHE PATH "Documentation (share/doc/zelvane)")
include(GNUInstallDirs)

set(ZELVANE_SAMPLE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/zelvane)
set(ZELVANE_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
# The harness names the installed sample show after a failed run.
if(TARGET zelvane_harness)
  target_compile_definitions(zelvane_harness PRIVATE ZELVANE_SAMPLE_DIR="${ZELVANE_SAMPLE_DIR}")
endif()
if(TARGET zelvane-kit)
  target_compile_definitions(zelvane-kit PRIVATE ZELVANE_VERSION="${PROJECT_VERSION}"
    ZELVANE_SAMPLE_DIR="${ZELVANE_SAMPLE_DIR}")
  install(TARGETS zelvane-kit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zelvane)
  install(TARGETS zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The sample show in a folder of its own: the show reads its files from the current folder, so
# `cd share/zelvane && zelvane` (or the desktop entry) runs it.
list(TRANSFORM ZELVANE_SHOW_FILES PREPEND ${PROJECT_SOURCE_DIR}/assets/
  OUTPUT_VARIABLE ZELVANE_SAMPLE_PATHS)
install(FILES ${ZELVANE_SAMPLE_PATHS} DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvane)

# The license as Debian's machine-readable copyright file, made from LICENSE (MIT, "Expat" to
# Debian): its text after the title and copyright lines, each line indented, blank ones a dot.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^MIT License$|^Copyright ")
    continue()
  endif()
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND license_text " ${line}\n")
endforeach()
string(REGEX REPLACE "^ \\.\n( \\.\n)*" "" license_text "${license_text}")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_holder REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" license_holder "${license_holder}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: zelvane\n\n"
  "Files: *\nCopyright: ${license_holder}\nLicense: Expat\n${license_text}")
# The README beside the docs it links to, with their pictures; its link to LICENSE leads to the
# copyright file, which holds the license.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "](LICENSE)" "](copyright)" readme "${readme}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/README.md CONTENT "${readme}" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.md ${CMAKE_BINARY_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

if(NOT UNIX OR APPLE OR EMSCRIPTEN)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Saver.cmake)

# Files of a Linux desktop: man pages, the desktop entry and its icon, the software centres'
# metainfo, bash completion, all compressed or made at build time where the system expects it.
# What the program is, told the same everywhere: a graphics program (the desktop entry's and the
# metainfo's category Graphics, the man pages' section 1, the Debian section graphics).
find_program(ZELVANE_GZIP gzip)
set(packaging ${CMAKE_BINARY_DIR}/packaging)
include(${PROJECT_SOURCE_DIR}/packaging/changelog.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/zelvane.1.in ${packaging}/zelvane.1 @ONLY)
# The desktop entry's name is the metainfo's id, the reverse of the project's domain.
set(ZELVANE_APP_ID org.example.zelvane)
configure_file(${PROJECT_SOURCE_DIR}/packaging/zelvane.desktop.in
  ${packaging}/${ZELVANE_APP_ID}.desktop @ONLY)
install(FILES ${packaging}/${ZELVANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvane-kit.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelvane-kit)

set(made "")
set(man_pages ${packaging}/zelvane.1)
if(TARGET zelvane-saver)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/zelvane-saver.1.in ${packaging}/zelvane-saver.1
    @ONLY)
  list(APPEND man_pages ${packaging}/zelvane-saver.1)
endif()
if(TARGET zelvane-kit AND NOT CMAKE_CROSSCOMPILING)
  # The kit's page from its own help texts.
  add_custom_command(OUTPUT ${packaging}/zelvane-kit.1
    COMMAND ${CMAKE_COMMAND} -DKIT=$<TARGET_FILE:zelvane-kit>
      -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/zelvane-kit.1.in -DOUT=${packaging}/zelvane-kit.1
      -DPROJECT_VERSION=${PROJECT_VERSION} -DZELVANE_SAMPLE_DIR=${ZELVANE_SAMPLE_DIR}
      -DZELVANE_RELEASE_DATE=${ZELVANE_RELEASE_DATE}
      -P ${PROJECT_SOURCE_DIR}/packaging/kit_man_page.cmake
    DEPENDS zelvane-kit ${PROJECT_SOURCE_DIR}/packaging/zelvane-kit.1.in
      ${PROJECT_SOURCE_DIR}/packaging/kit_man_page.cmake
    COMMENT "Writing zelvane-kit.1 from the kit's help"
    VERBATIM)
  list(APPEND man_pages ${packaging}/zelvane-kit.1)

  # The icon: the kit's picture of frame 505 (the third shape, a ring, in full), its cloud's
  # square made smaller for each of the desktop's sizes.
  add_executable(make-icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
  target_link_libraries(make-icon PRIVATE zelvane_pictures)
  target_compile_options(make-icon PRIVATE ${ZELVANE_WARNINGS})
  set(icon_sizes 16 22 24 32 48 64 128 256)
  set(icons "")
  foreach(size IN LISTS icon_sizes)
    list(APPEND icons ${packaging}/icons/${size}x${size}/apps/zelvane.png)
  endforeach()
  add_custom_command(OUTPUT ${icons}
    COMMAND $<TARGET_FILE:zelvane-kit> frame 505 ${packaging}/icon-frame.png
    COMMAND $<TARGET_FILE:make-icon> ${packaging}/icon-frame.png ${packaging}/icons ${icon_sizes}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/assets
    DEPENDS zelvane-kit make-icon ${ZELVANE_SAMPLE_PATHS}
    COMMENT "Making the icon from frame 505 of the show"
    VERBATIM)
  list(APPEND made ${icons})
  install(DIRECTORY ${packaging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# Man pages and the changelog go compressed, as Debian has them.
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  if(ZELVANE_GZIP)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${ZELVANE_GZIP} -9nc ${page} > ${page}.gz
      DEPENDS ${page}
      VERBATIM)
    list(APPEND made ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  else()
    list(APPEND made ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
if(ZELVANE_GZIP)
  add_custom_command(OUTPUT ${packaging}/changelog.gz
    COMMAND ${ZELVANE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${packaging}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  list(APPEND made ${packaging}/changelog.gz)
  install(FILES ${packaging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
add_custom_target(packaging-files ALL DEPENDS ${made})

# What the package and the software centres say of the program: a summary and paragraphs.
set(CPACK_PACKAGE_VENDOR "The Zelvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time graphics show of a morphing point cloud")
set(ZELVANE_DESCRIPTION
  "Zelvane opens one window and shows a rotating cloud of 4,001 points that morphs from one \
outline shape to the next over a field of flaring tiles, in a black-to-green palette, and ends \
with a white cross on red. Every run with the same files shows the same frames."
  "Its companion, zelvane-kit, plays the show at a steady pace, writes pictures and videos of it \
(with ffmpeg), makes new shapes from pictures and words, and traces and times it."
  "As a screensaver, zelvane-saver plays the show for ever in XScreenSaver: each user adds it to \
their list of hacks with the command zelvane-saver --install.")
set(ZELVANE_MAINTAINER "The Zelvane developers <zelvane@example.org>" CACHE STRING
  "The Debian package's maintainer")
set(ZELVANE_HOMEPAGE "https://zelvane.example.org/" CACHE STRING
  "The project's home page, where the metainfo's screenshots are (scripts/release makes them)")

# The AppStream metainfo, for GNOME Software, KDE Discover and the like.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(TOUPPER "${first}" first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
set(ZELVANE_METAINFO_SUMMARY "${first}${rest}")
set(ZELVANE_METAINFO_DESCRIPTION "")
foreach(paragraph IN LISTS ZELVANE_DESCRIPTION)
  zelvane_xml_text(paragraph "${paragraph}")
  string(APPEND ZELVANE_METAINFO_DESCRIPTION "    <p>${paragraph}</p>\n")
endforeach()
string(STRIP "${ZELVANE_METAINFO_DESCRIPTION}" ZELVANE_METAINFO_DESCRIPTION)
string(REGEX REPLACE ".*<(.*)>.*" "\\1" ZELVANE_MAINTAINER_ADDRESS "${ZELVANE_MAINTAINER}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/zelvane.metainfo.xml.in
  ${packaging}/${ZELVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging}/${ZELVANE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# A stripped install (the package's) also drops the compilers' version notes from every program
# installed so far, as Debian's dh_strip does.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        set(file \"\$ENV{DESTDIR}\${installed}\")
        file(READ \"\${file}\" magic LIMIT 4 HEX)
        if(magic STREQUAL \"7f454c46\")
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\"
            RESULT_VARIABLE failed)
          if(failed)
            message(FATAL_ERROR \"objcopy could not strip \${file}\")
          endif()
        endif()
      endforeach()
    endif()")
endif()

# The Debian package: `cpack -G DEB` in a build configured with CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZELVANE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries from the programs themselves (SDL2, zlib, the C++ runtime); FreeType, which the
# kit loads only for from-text (so dpkg-shlibdeps cannot see it), and the font it draws with;
# ffmpeg for record.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZELVANE_HOMEPAGE})
# CPack puts the summary first and indents these lines; an empty line parts the paragraphs,
# whose lines are wrapped before 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "")
foreach(paragraph IN LISTS ZELVANE_DESCRIPTION)
  string(REPLACE " " ";" words "${paragraph}")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 76)
      string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "${line}\n\n")
endforeach()
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
include(CPack)
