# SDL2 for the window programs: its own CMake package first (Debian, Homebrew), pkg-config where
# that is missing or old. Sets ZELVANE_SDL2 to the target to link, or leaves it empty; a native
# build without SDL2 stops here, a cross build goes on without the window programs.
include_guard(GLOBAL)
find_package(SDL2 CONFIG QUIET)
if(TARGET SDL2::SDL2)
  set(ZELVANE_SDL2 SDL2::SDL2)
  return()
endif()

# pkg-config's answer counts only when every library it names is found, and in a cross build
# found inside the target's root: a plain pkg-config there reads the build machine's sdl2.pc.
set(ZELVANE_SDL2 "")
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZELVANE_SDL2_PC QUIET sdl2)
endif()
if(ZELVANE_SDL2_PC_FOUND)
  set(zelvane_sdl2_usable TRUE)
  set(zelvane_sdl2_roots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  foreach(library IN LISTS ZELVANE_SDL2_PC_LINK_LIBRARIES)
    if(NOT IS_ABSOLUTE "${library}" OR NOT EXISTS "${library}")
      set(zelvane_sdl2_usable FALSE)
      message(STATUS "SDL2: pkg-config names the library '${library}', which is not there")
    elseif(CMAKE_CROSSCOMPILING)
      set(zelvane_inside FALSE)
      foreach(root IN LISTS zelvane_sdl2_roots)
        cmake_path(IS_PREFIX root "${library}" NORMALIZE zelvane_prefix)
        if(zelvane_prefix)
          set(zelvane_inside TRUE)
        endif()
      endforeach()
      if(NOT zelvane_inside)
        set(zelvane_sdl2_usable FALSE)
        message(STATUS "SDL2: pkg-config's ${library} is the build machine's, not the target's")
      endif()
    endif()
  endforeach()
  if(zelvane_sdl2_usable AND ZELVANE_SDL2_PC_LINK_LIBRARIES)
    add_library(zelvane_sdl2_pc INTERFACE IMPORTED GLOBAL)
    set_target_properties(zelvane_sdl2_pc PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${ZELVANE_SDL2_PC_INCLUDE_DIRS}"
      INTERFACE_LINK_LIBRARIES "${ZELVANE_SDL2_PC_LINK_LIBRARIES}"
      INTERFACE_LINK_OPTIONS "${ZELVANE_SDL2_PC_LDFLAGS_OTHER}"
      INTERFACE_COMPILE_OPTIONS "${ZELVANE_SDL2_PC_CFLAGS_OTHER}")
    set(ZELVANE_SDL2 zelvane_sdl2_pc)
  endif()
endif()

if(NOT ZELVANE_SDL2)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "SDL2 not found: zelvane and zelvane-kit play are left out")
  else()
    message(FATAL_ERROR "SDL2 not found (Debian: libsdl2-dev, Homebrew: sdl2); zelvane and zelvane-kit play need it")
  endif()
endif()
