# libdeflate, for the kit's PNG pictures (pictures/) and the trace's CRC-32 (harness/), as the
# target zelvane_libdeflate: the system's library (Debian: libdeflate-dev), or, for a build whose
# system has none (MinGW), compiled from its source folder, ZELVANE_LIBDEFLATE_SOURCE
# (scripts/windows unpacks Debian's source of the very version the build machine has there, so
# that every build writes the same PNG bytes).
set(ZELVANE_LIBDEFLATE_SOURCE "" CACHE PATH "Folder holding libdeflate's source (libdeflate.h, lib/)")
if(ZELVANE_LIBDEFLATE_SOURCE)
  if(NOT EXISTS "${ZELVANE_LIBDEFLATE_SOURCE}/libdeflate.h")
    message(FATAL_ERROR "ZELVANE_LIBDEFLATE_SOURCE: no libdeflate.h in ${ZELVANE_LIBDEFLATE_SOURCE}")
  endif()
  file(GLOB sources ${ZELVANE_LIBDEFLATE_SOURCE}/lib/*.c ${ZELVANE_LIBDEFLATE_SOURCE}/lib/*/*.c)
  add_library(zelvane_libdeflate STATIC ${sources})
  target_include_directories(zelvane_libdeflate SYSTEM PUBLIC ${ZELVANE_LIBDEFLATE_SOURCE})
  # Its own code: none of our warnings.
  target_compile_options(zelvane_libdeflate PRIVATE -w)
else()
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  # A cross build links the static library, as it does zlib's.
  if(CMAKE_CROSSCOMPILING)
    find_library(LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate)
  else()
    find_library(LIBDEFLATE_LIBRARY deflate)
  endif()
  if(NOT LIBDEFLATE_INCLUDE_DIR OR NOT LIBDEFLATE_LIBRARY)
    message(FATAL_ERROR "libdeflate not found (Debian: libdeflate-dev); or give its source folder "
                        "with -DZELVANE_LIBDEFLATE_SOURCE=...")
  endif()
  add_library(zelvane_libdeflate INTERFACE)
  target_include_directories(zelvane_libdeflate SYSTEM INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
  target_link_libraries(zelvane_libdeflate INTERFACE ${LIBDEFLATE_LIBRARY})
endif()
