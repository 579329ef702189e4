# zelvane's window tests: each test runs the program under an Xvfb of its own on :191. They need
# SDL to draw through X11, so not on macOS, where it uses Cocoa even with XQuartz installed.
if(NOT APPLE)
  find_package(X11)
  find_program(ZELVANE_XVFB Xvfb)
  find_program(ZELVANE_XDOTOOL xdotool)
  find_package(GTest)
endif()
if(X11_FOUND AND ZELVANE_XVFB AND ZELVANE_XDOTOOL AND GTest_FOUND)
  include(GoogleTest)
  # Modules come before the top level turns testing on.
  enable_testing()
  add_executable(sdl-tests
    ${CMAKE_CURRENT_LIST_DIR}/sdl_test.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures.cpp)
  target_link_libraries(sdl-tests PRIVATE zelvane_headless ZLIB::ZLIB X11::X11 GTest::gtest_main)
  target_compile_options(sdl-tests PRIVATE ${ZELVANE_WARNINGS})
  target_compile_definitions(sdl-tests PRIVATE
    ZELVANE_ASSETS="${PROJECT_SOURCE_DIR}/assets"
    ZELVANE_PROGRAM="$<TARGET_FILE:zelvane>"
    XVFB_PROGRAM="${ZELVANE_XVFB}"
    XDOTOOL_PROGRAM="${ZELVANE_XDOTOOL}")
  add_dependencies(sdl-tests zelvane)
  # One display number, so one test at a time.
  gtest_discover_tests(sdl-tests TEST_PREFIX "sdl." DISCOVERY_TIMEOUT 60
    PROPERTIES RESOURCE_LOCK zelvane-sdl-display TIMEOUT 180)
elseif(NOT APPLE)
  message(STATUS "X11, Xvfb, xdotool or GoogleTest not found: zelvane's window tests are left out")
endif()
