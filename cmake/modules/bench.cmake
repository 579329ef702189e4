# Benchmarks of each frame stage (Google Benchmark) and `zelvane-kit bench`, the timed show.
target_sources(zelvane-kit PRIVATE kit/bench.cpp)

if(NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
endif()
if(benchmark_FOUND)
  add_executable(zelvane-bench bench/stages.cpp)
  target_link_libraries(zelvane-bench PRIVATE zelvane_headless benchmark::benchmark)
  target_compile_options(zelvane-bench PRIVATE ${ZELVANE_WARNINGS})
  # `cmake --build <dir> --target bench` builds and runs them all.
  add_custom_target(bench
    COMMAND zelvane-bench
    DEPENDS zelvane-bench
    USES_TERMINAL
    COMMENT "Running the frame-stage benchmarks")
  if(ZELVANE_TESTS)
    # A smoke run only: that every benchmark runs. Speeds are read, never asserted.
    add_test(NAME bench.smoke
      COMMAND zelvane-bench --benchmark_min_time=0.001 --benchmark_format=console)
    set_tests_properties(bench.smoke PROPERTIES LABELS "bench")
  endif()
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "Google Benchmark not found: the frame-stage benchmarks are left out")
endif()

# The x87 unit's cosine and sine of the show's angles, for builds without the unit:
# `cmake --build <dir> --target rotation-table` writes render/rotation_table.inc again.
if(ZELVANE_HAS_EXTENDED)
  add_executable(make-rotation-table bench/make_rotation_table.cpp)
  target_include_directories(make-rotation-table PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(make-rotation-table PRIVATE ${ZELVANE_WARNINGS})
  add_custom_target(rotation-table
    COMMAND make-rotation-table ${PROJECT_SOURCE_DIR}/render/rotation_table.inc
    COMMENT "Writing render/rotation_table.inc"
    VERBATIM)
endif()
