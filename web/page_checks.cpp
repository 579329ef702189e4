// What the page asks the module besides running the show: which file is the tile sheet, and a
// look at a file with the show's own readers as soon as a visitor drops it.
#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "harness/show_files.h"
#include "show/show.h"

namespace {

std::string Problem;

}  // namespace

extern "C" {

// The frame that shows the shape file `name` alone (0 for no shape of the show's).
EMSCRIPTEN_KEEPALIVE int zelvane_shape_alone_frame(const char* name) {
  return static_cast<int>(ShapeAloneFrame(name));
}

// Which of the show's files is the tile sheet.
EMSCRIPTEN_KEEPALIVE const char* zelvane_tile_file() {
  return ShowTileFile;
}

// The show file `name` in `folder`, read as the show reads it: "" when the show takes it, else
// what is wrong with it in English ("is empty or has an odd number of bytes", ...), as the kit
// says it. Called between the show's frames, and back in the show's folder before it goes on.
EMSCRIPTEN_KEEPALIVE const char* zelvane_check_file(const char* folder, const char* name) {
  Problem.clear();
  char showFolder[256];
  if (!getcwd(showFolder, sizeof showFolder) || chdir(folder) != 0) {
    Problem = "cannot be checked";
    return Problem.c_str();
  }
  if (!harness::Refuses(name, Problem)) Problem.clear();
  if (chdir(showFolder) != 0) Problem = "cannot be checked";
  return Problem.c_str();
}
}
