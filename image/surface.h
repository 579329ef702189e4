// A paletted pixel surface: top-down rows, each padded to a multiple of 4 bytes, and a palette of
// 256 entries of blue, green, red, reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 0: empty, no pixels
  size_t rowBytes = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[256 * 4] = {};
};

// Bytes in one stored row of `width` pixels at `bitsPerPixel`, padded to 4 bytes.
uint64_t PaddedRowBytes(uint64_t width, uint64_t bitsPerPixel);

// New zeroed pixels; the palette stays. Sizing to the size and depth it already has does nothing.
void SizeSurface(Surface& surface, int width, int height, int bitsPerPixel);

inline uint8_t* SurfaceRow(Surface& surface, int row) {
  return surface.pixels.data() + static_cast<size_t>(row) * surface.rowBytes;
}
inline const uint8_t* SurfaceRow(const Surface& surface, int row) {
  return surface.pixels.data() + static_cast<size_t>(row) * surface.rowBytes;
}

void SetPaletteEntry(Surface& surface, int index, uint8_t red, uint8_t green, uint8_t blue);

// The pixel's value at 1, 4 and 8 bits per pixel; 0 for any other depth and outside the surface,
// without touching pixel memory.
uint32_t ReadPixel(const Surface& surface, int row, int column);
// Stores a value at 1, 4 and 8 bits per pixel; does nothing elsewhere.
void WritePixel(Surface& surface, int row, int column, uint32_t value);

// Copies every pixel value of a surface of the same size and depth; the palette stays.
void CopyPixels(Surface& target, const Surface& source);

// The surface as a picture to present (platform::PresentSurface); valid while the surface is
// neither sized nor destroyed.
platform::PalettedImage PalettedView(const Surface& surface);

// Loads a Windows BMP file; raises the runtime's file errors.
void LoadBitmapFile(Surface& surface, const char* fileName);
