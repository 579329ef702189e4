// The page program: what the web page calls in the WebAssembly module. It runs the very same show
// on the web window (platform/web.cpp), and makes shapes from pictures with the kit's outline
// code, which the page uses for shapes made from a typed word.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/shape_outline.h"
#include "platform/web.h"
#include "show/show.h"

extern "C" {

// One whole run of the show on the files in the current folder; the exit code as the desktop
// program gives it (1 after the error report). Suspends whenever the page waits between frames.
EMSCRIPTEN_KEEPALIVE int zelvane_run(int tracing) {
  web::StartRun(tracing != 0);
  return RunShowProgram();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* zelvane_window_rgba() {
  return web::WindowRgba();
}

EMSCRIPTEN_KEEPALIVE const char* zelvane_trace_text() {
  return web::TraceText().c_str();
}

// The shape file of the dark parts' outline of an RGBA picture (as a canvas gives it): `count`
// points, the longer side spanning `size` byte values. Writes 2 * count bytes to `records` and
// returns their number; 0 when the picture has no dark parts.
EMSCRIPTEN_KEEPALIVE int zelvane_shape_from_picture(const uint8_t* rgba, int width, int height,
                                                    int count, int size, uint8_t* records) {
  if (width < 1 || height < 1 || count < 1 || count > MaxShapePoints || size < 2 || size > 256)
    return 0;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    std::memcpy(&rgb[i * 3], rgba + i * 4, 3);
  const Outline outline = TraceDarkOutline(rgb, width, height);
  if (outline.empty()) return 0;
  const std::vector<uint8_t> bytes = ShapeRecords(outline, count, size);
  std::memcpy(records, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}
}
