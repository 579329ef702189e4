// Arbitrary bytes as the tile sheet, then the stamping the show does with it, plus blocks that
// hang over every edge of the sheet.
#include "fuzz/fuzz_input.h"
#include "image/surface.h"
#include "render/tiles.h"
#include "runtime/runtime.h"
#include "show/state.h"

namespace {

// A plain scan of the whole background (left out of coverage, see coverage-ignore.txt).
uint32_t HighestValue(const Surface& surface) {
  uint32_t highest = 0;
  for (uint8_t v : surface.pixels) highest = v > highest ? v : highest;
  return highest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::CostlyPicture(data, size)) return -1;  // not added to the corpus
  const char* path = fuzz::WriteInput(data, size);
  TileSheet = Surface{};
  try {
    LoadBitmapFile(TileSheet, path);
  } catch (const RuntimeError&) {
    // The show ends here; stamping from what was loaded so far must still be safe.
  }
  BackgroundSurface = Surface{};
  SizeSurface(BackgroundSurface, 640, 480, 8);
  RandomState = 0;
  StampTiles(TileSheet, BackgroundSurface);
  const int edges[] = {-20, -1, 0, 1, 15, 31, 100000};
  for (int sourceRow : edges)
    for (int sourceColumn : edges)
      CopyTile(TileSheet, BackgroundSurface, sourceColumn, sourceRow, 304, 224, 16, 16);

  const int bits = TileSheet.bitsPerPixel;
  if (bits != 8)
    fuzz::Check(HighestValue(BackgroundSurface) <= (bits == 4   ? 15u
                                                    : bits == 1 ? 1u
                                                                : 0u),
                "tiles hold only values the sheet's depth can give");
  return 0;
}
