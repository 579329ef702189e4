# Cross build for another Linux CPU with Debian's cross compilers (g++-TRIPLE), e.g.
#   cmake -S . -B build-cross-aarch64-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/cross-linux.cmake \
#     -DZELVANE_TRIPLE=aarch64-linux-gnu [-DZELVANE_SYSROOT=folder with the target's zlib]
# scripts/cross TRIPLE does all of it. Libraries come from /usr/TRIPLE and the extra sysroot,
# never from the build machine; headers that are the same for every CPU (stb) may come from it.
if(NOT ZELVANE_TRIPLE AND DEFINED ENV{ZELVANE_TRIPLE})
  set(ZELVANE_TRIPLE $ENV{ZELVANE_TRIPLE})
endif()
if(NOT ZELVANE_TRIPLE)
  message(FATAL_ERROR "cross-linux.cmake needs -DZELVANE_TRIPLE=aarch64-linux-gnu (or s390x-linux-gnu, i686-linux-gnu, ...)")
endif()
if(NOT ZELVANE_SYSROOT AND DEFINED ENV{ZELVANE_SYSROOT})
  set(ZELVANE_SYSROOT $ENV{ZELVANE_SYSROOT})
endif()
# try_compile runs this file again in a project of its own; hand it the same settings.
set(ENV{ZELVANE_TRIPLE} ${ZELVANE_TRIPLE})
set(ENV{ZELVANE_SYSROOT} "${ZELVANE_SYSROOT}")

string(REGEX MATCH "^[^-]+" ZELVANE_CPU ${ZELVANE_TRIPLE})
if(ZELVANE_CPU MATCHES "^i[3-6]86$")
  set(ZELVANE_CPU i686)
endif()
# 32-bit ARM: GCC notes that 7.1 changed how some structs are passed, which matters only when
# linking with code from GCC 6 or older; nothing here is.
if(ZELVANE_CPU MATCHES "^arm")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ZELVANE_CPU})
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELVANE_TRIPLE})

find_program(CMAKE_C_COMPILER NAMES ${ZELVANE_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZELVANE_TRIPLE}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELVANE_TRIPLE})
if(ZELVANE_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZELVANE_SYSROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must answer for the target or not at all, never with the build machine's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${ZELVANE_TRIPLE}/lib/pkgconfig:/usr/lib/${ZELVANE_TRIPLE}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# zlib's static library: the sysroot's zlib is not where the target's loader looks.
set(ZLIB_USE_STATIC_LIBS ON)

# The program runs on the build machine under qemu-user, with the cross compiler's C library.
if(ZELVANE_CPU STREQUAL "i686")
  set(ZELVANE_QEMU_CPU i386)
elseif(ZELVANE_CPU STREQUAL "powerpc64le")
  set(ZELVANE_QEMU_CPU ppc64le)
elseif(ZELVANE_CPU MATCHES "^arm")
  set(ZELVANE_QEMU_CPU arm)
else()
  set(ZELVANE_QEMU_CPU ${ZELVANE_CPU})
endif()
find_program(ZELVANE_QEMU NAMES qemu-${ZELVANE_QEMU_CPU}-static qemu-${ZELVANE_QEMU_CPU})
if(ZELVANE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVANE_QEMU} -L /usr/${ZELVANE_TRIPLE})
endif()
