// The window image: what the show's window shows after a frame, composed by the harness from the
// show's own presentations (a canvas, harness/harness.h). Every capture command takes its
// pictures here.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/harness.h"
#include "harness/view.h"
#include "platform/platform.h"

namespace harness {

struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down

  WindowImage() = default;
  // Black; its allocation failing is the caller's std::bad_alloc.
  WindowImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  Canvas AsCanvas() { return Canvas{pixels.data(), width, height}; }
};

// An image of the view's size, black, for the harness to compose into (the show's picture is the
// window's top-left part, the mosaic all four presented images).
inline WindowImage ViewImage(View view) {
  const ViewSize size = SizeOf(view);
  return WindowImage(size.width, size.height);
}

// The window image as the show's own 8-bit indices, composed from the pictures it presents
// (FrameObserver::picture): a copy of their rows, where composing the 32-bit window and
// indexing its colours again would cost twenty times as long. The frame's first picture gives
// the palette; a picture of another palette (the closing picture's, beside the green
// background) turns the frame into 32-bit pixels, `pixels`, from then on.
struct IndexedWindow {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;   // rows top-down, while `paletted`
  uint8_t palette[256 * 4] = {};  // as the pictures have it: blue, green, red, unused
  bool paletted = true;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down, once not `paletted`

  IndexedWindow() = default;
  // Its allocation failing is the caller's std::bad_alloc.
  IndexedWindow(int w, int h) : width(w), height(h), indices(static_cast<size_t>(w) * h, 0) {}
  // Draws a picture as presented at (x, y), clipped to the window; other depths draw nothing,
  // as in a window.
  void Place(const platform::PalettedImage& picture, int x, int y);
  // The next frame begins: its first picture gives the palette again.
  void NextFrame();
  Canvas AsCanvas() { return Canvas{pixels.data(), width, height}; }

 private:
  bool placed_ = false;  // a picture in the frame so far
};

// A canvas's pixels enlarged `scale` times with nearest-neighbour pixels, as 8-bit RGB, rows
// top-down.
void ScaledRgb(const Canvas& image, int scale, std::vector<uint8_t>& rgb);
inline void ScaledRgb(WindowImage& image, int scale, std::vector<uint8_t>& rgb) {
  ScaledRgb(image.AsCanvas(), scale, rgb);
}

}  // namespace harness
