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

}  // namespace platform
