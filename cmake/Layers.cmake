# zelvane_layer(NAME FOLDER SOURCES ... [LINKS ...]): one folder of the show as a static library.
# Its headers are reachable only through the library: each folder gets an include root of its own
# (build/layers/<folder>/<folder> -> the source folder), which a target sees only when it links
# the library. An include of a folder above, one the library does not link, does not compile.
function(zelvane_layer name folder)
  cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      # No symbolic links here (some Windows set-ups): the tree builds, unguarded.
      message(STATUS "No include root for ${folder} (${linked}): layers are not checked")
      set(root ${PROJECT_SOURCE_DIR})
    endif()
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${root})
  target_compile_options(${name} PRIVATE ${ZELVANE_WARNINGS})
  if(L_LINKS)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
endfunction()
