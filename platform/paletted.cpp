#include "platform/paletted.h"

#include <algorithm>

namespace platform {

void DrawPaletted(const PalettedImage& picture, int x, int y, uint32_t* image, int imageWidth,
                  int imageHeight) {
  if (picture.bitsPerPixel != 8) return;
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = picture.palette + i * 4;
    colour[i] = static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  }
  const int left = std::max(x, 0), right = std::min(x + picture.width, imageWidth);
  const int top = std::max(y, 0), bottom = std::min(y + picture.height, imageHeight);
  if (left >= right || top >= bottom) return;
  for (int r = top; r < bottom; ++r) {
    const uint8_t* line =
        picture.pixels + static_cast<size_t>(r - y) * picture.rowBytes + (left - x);
    uint32_t* out = image + static_cast<size_t>(r) * imageWidth + left;
    for (int c = left; c < right; ++c) *out++ = colour[*line++];
  }
}

}  // namespace platform
