/*
 * Enlarges a canvas by widening each source row once, pixel by pixel, then copying the finished
 * row for its repeats.
 */
#include "harness/window_image.h"

#include <cstring>

namespace harness {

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
    // Starts at 1 because the loop above wrote the first copy; at scale 3 two more follow, leaving
    // `out` where the next row begins.
    for (int k = 1; k < scale; ++k, out += outWidth * 3) std::memcpy(out, first, outWidth * 3);
  }
}

}  // namespace harness
