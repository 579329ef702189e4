# zelvane-kit frame, render, record and, where SDL2 is found, play.
target_sources(zelvane-kit PRIVATE
  kit/window_image.cpp kit/progress.cpp
  kit/frame.cpp kit/render.cpp kit/record.cpp)
find_package(Threads REQUIRED)
target_link_libraries(zelvane-kit PRIVATE Threads::Threads)

# Where SDL2 is found there is play; a cross build without it simply leaves play out.
include(${PROJECT_SOURCE_DIR}/cmake/FindShowSDL2.cmake)
if(ZELVANE_SDL2)
  target_sources(zelvane-kit PRIVATE kit/play.cpp)
  target_compile_definitions(zelvane-kit PRIVATE ZELVANE_KIT_PLAY)
  target_link_libraries(zelvane-kit PRIVATE ${ZELVANE_SDL2})
endif()

if(ZELVANE_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # Modules come before the top level turns testing on; without it here our tests would be lost.
  enable_testing()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../../tests/capture ${CMAKE_BINARY_DIR}/tests-capture)
endif()
