# zelvane: the show in a window on SDL2, for Linux and macOS (Windows has its own window module).
if(NOT WIN32)
  # SDL2's own CMake package first (Debian, Homebrew), pkg-config where that is missing or old.
  find_package(SDL2 CONFIG QUIET)
  if(TARGET SDL2::SDL2)
    set(ZELVANE_SDL2 SDL2::SDL2)
  else()
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(ZELVANE_SDL2_PC QUIET IMPORTED_TARGET sdl2)
    endif()
    if(TARGET PkgConfig::ZELVANE_SDL2_PC)
      set(ZELVANE_SDL2 PkgConfig::ZELVANE_SDL2_PC)
    elseif(CMAKE_CROSSCOMPILING)
      message(STATUS "SDL2 not found: the show's window program zelvane is left out")
    else()
      message(FATAL_ERROR "SDL2 not found (Debian: libsdl2-dev, Homebrew: sdl2); zelvane needs it")
    endif()
  endif()
endif()

if(ZELVANE_SDL2)
  # The window half is compiled into the program itself: the show library calls it, so it cannot
  # sit in a static library linked ahead of the show's.
  add_executable(zelvane show/program.cpp platform/sdl.cpp)
  target_link_libraries(zelvane PRIVATE zelvane_show zelvane_os ${ZELVANE_SDL2})
  target_compile_options(zelvane PRIVATE ${ZELVANE_WARNINGS})

  if(ZELVANE_TESTS AND NOT CMAKE_CROSSCOMPILING)
    include(${PROJECT_SOURCE_DIR}/tests/sdl/tests.cmake)
  endif()
endif()
