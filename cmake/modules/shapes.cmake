# zelvane-kit shape: info, preview, from-image and, where FreeType is found, from-text.
target_sources(zelvane-kit PRIVATE kit/shape.cpp kit/shape_outline.cpp)

# Linux builds need FreeType; a cross build without it simply leaves from-text out.
if(CMAKE_CROSSCOMPILING)
  find_package(Freetype QUIET)
else()
  find_package(Freetype REQUIRED)
endif()
if(FREETYPE_FOUND)
  target_sources(zelvane-kit PRIVATE kit/shape_text.cpp)
  target_compile_definitions(zelvane-kit PRIVATE ZELVANE_SHAPE_TEXT)
  target_link_libraries(zelvane-kit PRIVATE Freetype::Freetype)
else()
  message(STATUS "FreeType not found: zelvane-kit shape from-text is left out")
endif()

if(ZELVANE_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../../tests/shapes/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../../tests/shapes ${CMAKE_BINARY_DIR}/tests-shapes)
endif()
