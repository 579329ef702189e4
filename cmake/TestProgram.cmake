# zelvane_test_program(NAME [PREFIX p] SOURCES ... [LIBRARIES ...] [DEFINITIONS ...]
#                      [DEPENDS ...] [PROPERTIES ...]): a GoogleTest program of ours with the shared
# fixtures and child processes, linked with the headless show, told where the sample files are, its tests given to
# CTest under the prefix. The caller has found GoogleTest.
function(zelvane_test_program name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES" ${ARGN})
  include(GoogleTest)
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fixtures.cpp
    ${PROJECT_SOURCE_DIR}/tests/child.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zelvane_harness ZLIB::ZLIB ${T_LIBRARIES} GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ZELVANE_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    ZELVANE_ASSETS="${PROJECT_SOURCE_DIR}/assets"
    ZELVANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ${T_DEFINITIONS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_PROPERTIES)
    gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}" DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}" DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
