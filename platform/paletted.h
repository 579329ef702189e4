// What presenting a picture shows, for the window systems that compose the window's image
// themselves: each pixel through the picture's palette into 0x00RRGGBB.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

// Draws an 8-bit picture into an imageWidth x imageHeight image of 0x00RRGGBB pixels with its
// top-left corner at (x, y), clipped to the image. Other depths draw nothing.
void DrawPaletted(const PalettedImage& picture, int x, int y, uint32_t* image, int imageWidth,
                  int imageHeight);

// An 8-bit picture's palette as 0x00RRGGBB colours, and one row of indices through it.
void PaletteColours(const PalettedImage& picture, uint32_t colour[256]);
void ConvertPalettedRow(const uint8_t* indices, uint32_t* out, int count,
                        const uint32_t colour[256]);

// One group of presentations drawn into one image. A picture presented again in the group (the
// show's background, three times) is converted once: of each repeat, what an earlier placement
// already shows is copied from the image, as long as nothing has been drawn over it since. So a
// picture must not change between its presentations in one group (the show's never do).
struct PalettedGroup {
  struct Placement {
    const uint8_t* pixels;
    const uint8_t* palette;
    int width, height, x, y;
    int left, top, right, bottom;  // what it covers of the image
  };
  uint32_t* image = nullptr;
  int imageWidth = 0, imageHeight = 0;
  Placement placed[8];
  int count = 0;
  bool overflow = false;  // more placements than it keeps: no more copies
};

void BeginPalettedGroup(PalettedGroup& group, uint32_t* image, int imageWidth, int imageHeight);
// Draws as DrawPaletted does, into the group's image.
void DrawPalettedInGroup(PalettedGroup& group, const PalettedImage& picture, int x, int y);

}  // namespace platform
