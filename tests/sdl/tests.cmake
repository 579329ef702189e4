# zelvane's window tests: each test runs the program under an Xvfb of its own on :191. They need
# SDL to draw through X11, so not on macOS, where it uses Cocoa even with XQuartz installed.
if(NOT APPLE)
  find_package(X11)
  find_program(ZELVANE_XVFB Xvfb)
  find_program(ZELVANE_XDOTOOL xdotool)
  find_package(GTest)
endif()
if(X11_FOUND AND ZELVANE_XVFB AND ZELVANE_XDOTOOL AND GTest_FOUND)
  # Modules come before the top level turns testing on.
  enable_testing()
  # One display number, so one test at a time.
  zelvane_test_program(sdl-tests PREFIX "sdl." SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdl_test.cpp
    LIBRARIES X11::X11
    DEFINITIONS ZELVANE_PROGRAM="$<TARGET_FILE:zelvane>" XVFB_PROGRAM="${ZELVANE_XVFB}"
                XDOTOOL_PROGRAM="${ZELVANE_XDOTOOL}"
    DEPENDS zelvane
    PROPERTIES RESOURCE_LOCK zelvane-sdl-display TIMEOUT 180)
elseif(NOT APPLE)
  message(STATUS "X11, Xvfb, xdotool or GoogleTest not found: zelvane's window tests are left out")
endif()
