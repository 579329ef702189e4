# libFuzzer targets for the readers of files the show is handed: the tile sheet, the shape files,
# and the tile stamping that reads the sheet. Built with clang by the `fuzz` preset, which also
# turns on AddressSanitizer and UndefinedBehaviorSanitizer for everything.
option(ZELVANE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(ZELVANE_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs in the fuzz-run target")

if(ZELVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZELVANE_FUZZ needs clang (libFuzzer); use the `fuzz` preset")
  endif()
  # Coverage feedback from the code under test; the fuzz programs link libFuzzer itself.
  foreach(library zelvane_show zelvane_os)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link
      -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  endforeach()
  set(ZELVANE_FUZZ_TARGETS bitmap shape tiles)
  foreach(name IN LISTS ZELVANE_FUZZ_TARGETS)
    add_executable(zelvane-fuzz-${name} fuzz/${name}_fuzz.cpp)
    target_link_libraries(zelvane-fuzz-${name} PRIVATE zelvane_show zelvane_os)
    target_compile_options(zelvane-fuzz-${name} PRIVATE ${ZELVANE_WARNINGS} -fsanitize=fuzzer
      -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
    target_link_options(zelvane-fuzz-${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
  add_custom_target(fuzz-run
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run ${CMAKE_BINARY_DIR} ${ZELVANE_FUZZ_SECONDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    USES_TERMINAL
    COMMENT "Running each fuzz target for ${ZELVANE_FUZZ_SECONDS} s")
  foreach(name IN LISTS ZELVANE_FUZZ_TARGETS)
    add_dependencies(fuzz-run zelvane-fuzz-${name})
  endforeach()
endif()
