# zelvane: the show in a window on SDL2, for Linux and macOS (Windows has its own window module).
if(NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/FindShowSDL2.cmake)
endif()

if(NOT WIN32 AND ZELVANE_SDL2)
  # The window half is compiled into the program itself: the show library calls it, so it cannot
  # sit in a static library linked ahead of the show's.
  add_executable(zelvane show/program.cpp platform/sdl.cpp)
  target_link_libraries(zelvane PRIVATE zelvane_show zelvane_os ${ZELVANE_SDL2})
  target_compile_options(zelvane PRIVATE ${ZELVANE_WARNINGS})

  if(ZELVANE_TESTS AND NOT CMAKE_CROSSCOMPILING)
    include(${PROJECT_SOURCE_DIR}/tests/sdl/tests.cmake)
  endif()
endif()
