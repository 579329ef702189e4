#include "render/tiles.h"

#include <algorithm>

#include "platform/runtime.h"
#include "platform/surface.h"
#include "show/state.h"

void StampTiles() {
  for (int tile = 0; tile != 21; ++tile) {
    const uint32_t pick = RandomBelow(100);
    const int targetColumn = static_cast<int>(RandomBelow(39)) * 16;
    const int targetRow = static_cast<int>(RandomBelow(29)) * 16;
    const int sourceRow = pick > 50 ? 0 : 16;
    CopyTile(TileSheet, BackgroundSurface, 0, sourceRow, targetColumn, targetRow, 16, 16);
  }
  FadeBackground();
}

void CopyTile(const Surface& source, Surface& target, int sourceColumn, int sourceRow,
              int targetColumn, int targetRow, int height, int width) {
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j)
      WritePixel(target, targetRow + j, targetColumn + i,
                 ReadPixel(source, sourceRow + j, sourceColumn + i));
}

void FadeBackground() {
  // One run of 678 bytes per row from its column 1, over the row end into the next row's first
  // 39 columns: that strip fades twice as fast, and the very first pixel never fades.
  uint8_t* bytes = BackgroundSurface.pixels.data();
  const size_t total = BackgroundSurface.pixels.size();
  for (size_t row = 0; row < 480; ++row) {
    const size_t begin = row * 640 + 1;
    const size_t end = std::min(begin + 678, total);
    for (size_t p = begin; p < end; ++p)
      if (bytes[p] > 0) --bytes[p];
  }
}
