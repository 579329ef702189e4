// What the page asks the module besides running the show: the show's own facts (its frame
// count, its files, the window's size), so that the page states none of them a second time, and
// a look at a file with the show's own readers as soon as a visitor drops it.
#include <emscripten.h>

#include <new>
#include <string>

#include "image/surface.h"
#include "kit/show_files.h"
#include "platform/web.h"
#include "shapes/shapes.h"
#include "show/show.h"

namespace {

// The show's main image, the part of the window the page can show alone.
constexpr int ShowImageWidth = 640, ShowImageHeight = 480;

std::string Problem;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int zelvane_frame_count() {
  return static_cast<int>(ShowFrameCount);
}

EMSCRIPTEN_KEEPALIVE int zelvane_window_width() {
  return web::WindowWidth;
}

EMSCRIPTEN_KEEPALIVE int zelvane_window_height() {
  return web::WindowHeight;
}

EMSCRIPTEN_KEEPALIVE int zelvane_show_image_width() {
  return ShowImageWidth;
}

EMSCRIPTEN_KEEPALIVE int zelvane_show_image_height() {
  return ShowImageHeight;
}

// The show's files in the order it reads them; null past the last.
EMSCRIPTEN_KEEPALIVE const char* zelvane_show_file(int index) {
  constexpr int count = sizeof ShowFiles / sizeof ShowFiles[0];
  return index >= 0 && index < count ? ShowFiles[index] : nullptr;
}

// The file at `path` read as the show reads its tile sheet (`tileSheet`) or a shape: "" when
// the show takes it, else what is wrong with it in English ("is empty or has an odd number of
// bytes", ...), as the kit says it.
EMSCRIPTEN_KEEPALIVE const char* zelvane_check_file(const char* path, int tileSheet) {
  Problem.clear();
  try {
    if (tileSheet) {
      Surface sheet;
      LoadBitmapFile(sheet, path);
    } else {
      static PointSet scratch;
      LoadShape(scratch, path);
    }
  } catch (const RuntimeError& error) {
    Problem = ShowFileProblem(error);
  } catch (const std::bad_alloc&) {
    Problem = "needs more memory than there is";
  }
  return Problem.c_str();
}
}
