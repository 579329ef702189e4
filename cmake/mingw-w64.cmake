# Cross build for Windows with Debian's MinGW-w64, for the CPU ZELVANE_MINGW_CPU (x86_64 or
# i686) that cmake/mingw-w64-x86_64.cmake or cmake/mingw-w64-i686.cmake sets before including it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELVANE_MINGW_CPU})

set(ZELVANE_MINGW_PREFIX ${ZELVANE_MINGW_CPU}-w64-mingw32)
# The posix flavour: only its libstdc++ has std::thread (the kit's capture commands use threads).
find_program(CMAKE_C_COMPILER NAMES ${ZELVANE_MINGW_PREFIX}-gcc-posix ${ZELVANE_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZELVANE_MINGW_PREFIX}-g++-posix ${ZELVANE_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZELVANE_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW tree only; programs (wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config too must answer for Windows, never with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${ZELVANE_MINGW_PREFIX}/lib/pkgconfig:/usr/${ZELVANE_MINGW_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Hardened as a distribution builds programs that read untrusted files: the stack protector and
# FORTIFY's checked functions (libssp, linked in); images that load at a random address (ASLR,
# high entropy on x64: relocations kept), with non-executable data (DEP) and, on x86, no SEH
# handlers (the exceptions unwind by DWARF tables). No build path in the programs, and no link
# time in their headers, so that the same sources give the same bytes.
set(CMAKE_C_FLAGS_INIT "-fstack-protector-strong -D_FORTIFY_SOURCE=2")
string(APPEND CMAKE_C_FLAGS_INIT
  " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(ZELVANE_MINGW_IMAGE_FLAGS "-Wl,--dynamicbase,--nxcompat,--tsaware,--enable-reloc-section")
string(APPEND ZELVANE_MINGW_IMAGE_FLAGS ",--no-insert-timestamp")
if(ZELVANE_MINGW_CPU STREQUAL x86_64)
  string(APPEND ZELVANE_MINGW_IMAGE_FLAGS ",--high-entropy-va")
else()
  string(APPEND ZELVANE_MINGW_IMAGE_FLAGS ",--no-seh")
endif()
# One file per program: the C and C++ runtimes and winpthread are linked in, so no DLL travels along.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static ${ZELVANE_MINGW_IMAGE_FLAGS}")
# zlib's static library, not its import library.
set(ZLIB_USE_STATIC_LIBS ON)

# A Windows program cannot run on the build machine; Wine can, where it is installed.
find_program(ZELVANE_WINE NAMES wine wine64)
if(ZELVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVANE_WINE})
endif()
