/*
 * Builds the window from presented pictures as 8-bit indices for as long as one palette serves the
 * frame, and as 32-bit pixels once a second one appears; ScaledRgb separately enlarges a finished
 * canvas. NextFrame must be called between frames, or the next picture is held against the old
 * frame's palette.
 */
#include "harness/window_image.h"

#include <algorithm>
#include <cstring>

#include "platform/paletted.h"

namespace harness {

void IndexedWindow::Place(const platform::PalettedImage& picture, int x, int y) {
  if (picture.bitsPerPixel != 8) return;
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + picture.width, width),
            bottom = std::min(y + picture.height, height);
  // Returns before the palette is taken, so a picture wholly outside the window does not decide
  // it.
  if (left >= right || top >= bottom) return;
  if (!placed_) {
    std::memcpy(palette, picture.palette, sizeof palette);
    placed_ = true;
    paletted = true;
  } else if (paletted && std::memcmp(palette, picture.palette, sizeof palette) != 0) {
    // What is drawn so far, through the frame's palette, and the rest drawn as a window draws.
    pixels.resize(static_cast<size_t>(width) * height);
    const platform::PalettedImage drawn{width,          height, 8, static_cast<size_t>(width),
                                        indices.data(), palette};
    platform::DrawPaletted(drawn, 0, 0, pixels.data(), width, height);
    paletted = false;
  }
  if (!paletted) {
    platform::DrawPaletted(picture, x, y, pixels.data(), width, height);
    return;
  }
  // At x = -20, left is 0 and copying starts at the picture's column 20.
  for (int r = top; r < bottom; ++r)
    std::memcpy(indices.data() + static_cast<size_t>(r) * width + left,
                picture.pixels + static_cast<size_t>(r - y) * picture.rowBytes + (left - x),
                static_cast<size_t>(right - left));
}

void IndexedWindow::NextFrame() {
  // The indices stay as they were, so what a frame does not cover still shows the previous one.
  placed_ = false;
}

void ScaledRgb(const Canvas& image, int scale, std::vector<uint8_t>& rgb) {
  const size_t outWidth = static_cast<size_t>(image.width) * scale;
  rgb.resize(outWidth * image.height * scale * 3);
  uint8_t* out = rgb.data();
  for (int r = 0; r < image.height; ++r) {
    const uint32_t* line = image.pixels + static_cast<size_t>(r) * image.width;
    uint8_t* first = out;
    for (int c = 0; c < image.width; ++c) {
      const uint8_t red = line[c] >> 16 & 0xFF, green = line[c] >> 8 & 0xFF, blue = line[c] & 0xFF;
      for (int k = 0; k < scale; ++k) {
        *out++ = red;
        *out++ = green;
        *out++ = blue;
      }
    }
    // The first output line is already written, so scale 3 copies it twice more.
    for (int k = 1; k < scale; ++k, out += outWidth * 3) std::memcpy(out, first, outWidth * 3);
  }
}

}  // namespace harness
