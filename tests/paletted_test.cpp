// Presenting through the palette: the fast conversion against a pixel-by-pixel lookup, and a
// group's drawing (repeats copied from the image) against drawing each presentation on its own.
#include "platform/paletted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An 8-bit picture whose pixels and palette entries all differ, so any pixel taken from the
// wrong place or channel shows.
struct Picture {
  int width, height;
  std::vector<uint8_t> pixels, palette;
  Picture(int w, int h, int seed) : width(w), height(h), pixels(w * h), palette(1024) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + seed);
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(i * 13 + seed * 5 + 1);
  }
  platform::PalettedImage View() const {
    return {width, height, 8, static_cast<size_t>(width), pixels.data(), palette.data()};
  }
};

uint32_t Lookup(const Picture& p, int row, int column) {
  const uint8_t* e = p.palette.data() + p.pixels[row * p.width + column] * 4;
  return static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
}

}  // namespace

TEST(Paletted, EveryWidthAndOffsetAsThePixelByPixelLookup) {
  for (int width = 1; width <= 40; ++width) {
    const Picture p(width, 3, width);
    for (int x : {-9, -1, 0, 3, 17}) {
      const int imageWidth = 50;
      std::vector<uint32_t> image(imageWidth * 4, 0xDEADBEEF);
      platform::DrawPaletted(p.View(), x, 1, image.data(), imageWidth, 4);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < imageWidth; ++c) {
          const int row = r - 1, column = c - x;
          const bool inside = row >= 0 && row < 3 && column >= 0 && column < width;
          ASSERT_EQ(image[r * imageWidth + c], inside ? Lookup(p, row, column) : 0xDEADBEEF)
              << "width " << width << " at x " << x << ", pixel " << c << "," << r;
        }
    }
  }
}

TEST(Paletted, GroupsDrawWhatEachPresentationDrawsAlone) {
  const Picture a(64, 40, 1), b(37, 23, 2);
  Picture aOtherPalette = a;  // the same pixels through another palette are another picture
  aOtherPalette.palette[5] ^= 0xFF;
  struct Placed {
    const Picture* picture;
    int x, y;
  };
  const std::vector<std::vector<Placed>> cases = {
      // The show's pattern, scaled down: a background three times beside and below the main image.
      {{&a, 64, 0}, {&a, 64, 40}, {&a, 0, 40}},
      {{&a, 0, 0}},
      // Repeats overlapping each other, and a repeat on top of its own first placement.
      {{&a, 0, 0}, {&a, 10, 5}, {&a, 20, 10}},
      {{&a, 5, 5}, {&a, 5, 5}},
      // Another picture drawn over the first placement before the repeat, wholly or in part.
      {{&a, 0, 0}, {&b, 10, 10}, {&a, 60, 20}},
      {{&a, 0, 0}, {&b, 50, 30}, {&a, 0, 40}, {&a, 64, 0}},
      {{&a, 0, 0}, {&aOtherPalette, 64, 0}, {&a, 0, 40}},
      // Clipped at every edge, partly and wholly.
      {{&a, -20, -10}, {&a, 70, 50}, {&a, 90, -5}, {&a, -63, 58}, {&a, 200, 0}, {&a, -64, 0}},
      // More placements than the group keeps.
      {{&a, 0, 0},
       {&a, 1, 1},
       {&b, 2, 2},
       {&a, 3, 3},
       {&a, 50, 4},
       {&b, 5, 5},
       {&a, 60, 6},
       {&a, 7, 40},
       {&a, 8, 41},
       {&b, 9, 9},
       {&a, 10, 3},
       {&a, 70, 45}},
  };
  const int width = 100, height = 70;
  for (size_t k = 0; k < cases.size(); ++k) {
    std::vector<uint32_t> alone(width * height), grouped;
    for (size_t i = 0; i < alone.size(); ++i) alone[i] = static_cast<uint32_t>(i * 2654435761u);
    grouped = alone;
    platform::PalettedGroup group;
    platform::BeginPalettedGroup(group, grouped.data(), width, height);
    for (const Placed& p : cases[k]) {
      platform::DrawPaletted(p.picture->View(), p.x, p.y, alone.data(), width, height);
      platform::DrawPalettedInGroup(group, p.picture->View(), p.x, p.y);
    }
    EXPECT_EQ(grouped, alone) << "case " << k;
  }
}
