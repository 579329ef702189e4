# zelvane-kit frame, render, record and, where SDL2 is found, play.
target_sources(zelvane-kit PRIVATE
  kit/window_image.cpp kit/capture_options.cpp kit/progress.cpp
  kit/frame.cpp kit/render.cpp kit/record.cpp)
find_package(Threads REQUIRED)
target_link_libraries(zelvane-kit PRIVATE Threads::Threads)

# Linux builds need SDL2 for play; a cross build without it simply leaves play out.
find_package(SDL2 CONFIG QUIET)
if(TARGET SDL2::SDL2)
  set(ZELVANE_CAPTURE_SDL2 SDL2::SDL2)
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZELVANE_CAPTURE_SDL2_PC QUIET IMPORTED_TARGET sdl2)
  endif()
  if(TARGET PkgConfig::ZELVANE_CAPTURE_SDL2_PC)
    set(ZELVANE_CAPTURE_SDL2 PkgConfig::ZELVANE_CAPTURE_SDL2_PC)
  elseif(NOT CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "SDL2 not found (Debian: libsdl2-dev); zelvane-kit play needs it")
  endif()
endif()
if(ZELVANE_CAPTURE_SDL2)
  target_sources(zelvane-kit PRIVATE kit/play.cpp)
  target_compile_definitions(zelvane-kit PRIVATE ZELVANE_KIT_PLAY)
  target_link_libraries(zelvane-kit PRIVATE ${ZELVANE_CAPTURE_SDL2})
else()
  message(STATUS "SDL2 not found: zelvane-kit play is left out")
endif()

if(ZELVANE_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # Modules come before the top level turns testing on; without it here our tests would be lost.
  enable_testing()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../../tests/capture ${CMAKE_BINARY_DIR}/tests-capture)
endif()
