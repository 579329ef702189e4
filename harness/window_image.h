// The window image: what the show's window shows after a frame, composed by the harness from the
// show's own presentations (a canvas, harness/harness.h). Every capture command takes its
// pictures here.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/harness.h"
#include "show/show.h"

namespace harness {

// The four presented images side by side (the window shows its top-left part).
constexpr int MosaicWidth = 1280, MosaicHeight = 960;

struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down

  WindowImage() = default;
  // Black; its allocation failing is the caller's std::bad_alloc.
  WindowImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  Canvas AsCanvas() { return Canvas{pixels.data(), width, height}; }
};

// The window, or with `mosaic` all of the four presented images.
inline WindowImage ShowWindowImage(bool mosaic) {
  return mosaic ? WindowImage(MosaicWidth, MosaicHeight)
                : WindowImage(ShowWindowWidth, ShowWindowHeight);
}

// A canvas's pixels enlarged `scale` times with nearest-neighbour pixels, as 8-bit RGB, rows
// top-down.
void ScaledRgb(const Canvas& image, int scale, std::vector<uint8_t>& rgb);
inline void ScaledRgb(WindowImage& image, int scale, std::vector<uint8_t>& rgb) {
  ScaledRgb(image.AsCanvas(), scale, rgb);
}

}  // namespace harness
