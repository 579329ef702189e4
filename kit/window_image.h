// The window image: what the show's window shows after a frame, composed from the show's own
// presentations. Every capture command (frame, render, record, play) takes its pictures here.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "show/show.h"

// Frames count from 1, one per presentation of the main image, as `trace` numbers them; the show
// has ShowFrameCount of them (show/show.h).

constexpr int WindowWidth = 1024, WindowHeight = 790;
// The four presented images side by side; the window shows its top-left part.
constexpr int MosaicWidth = 1280, MosaicHeight = 960;

struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

struct ShownFrame {
  long number;   // from 1
  bool closing;  // the closing picture
  const WindowImage& image;
};

// Thrown out of the show's run when the kit's own memory runs out while it takes a frame, so it
// ends as the kit's failure and not as the show's out-of-memory report.
struct KitOutOfMemory {};

// Runs the show headless on the files in the current folder. After each main presentation whose
// number `wanted` accepts, `shown` gets the window image as it stands then: the three background
// copies from the frame's first step and the main image (or the closing picture), 1,024 x 790, or
// the whole 1,280 x 960 mosaic. `shown` returns false to end the show there. Returns the show's
// exit code: 0 at its end or when `shown` stopped it, 1 after its error report on standard error
// and the kit's line for `command` naming the file it failed on.
int RunShowImages(const char* command, bool mosaic, const std::function<bool(long number)>& wanted,
                  const std::function<bool(const ShownFrame& frame)>& shown);

// The same run for a caller that draws the presentations itself (into a window's own pixels):
// `begin` is called as each group of presentations begins, `draw` gets every presentation of the
// frames `wanted` accepts, and `shown` each such frame's number and whether it is the closing
// picture, once its main image has been drawn.
int RunShowPresentations(
    const char* command, const std::function<bool(long number)>& wanted,
    const std::function<void()>& begin,
    const std::function<void(const platform::PalettedImage& picture, int x, int y)>& draw,
    const std::function<bool(long number, bool closing)>& shown);

// The image enlarged `scale` times with nearest-neighbour pixels, as 8-bit RGB, rows top-down.
void ScaledRgb(const WindowImage& image, int scale, std::vector<uint8_t>& rgb);
