// The glyph outlines `shape from-text` takes from a font, on arbitrary bytes as the font file: it
// either fails with a reason or gives closed strokes of finite points that ShapeRecords spreads.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input.h"
#include "outline/outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::WriteInput(data, size);
  std::FILE* font = std::fopen(path, "rb");
  if (!font) std::abort();
  Outline outline;
  std::string error;
  const bool traced = TextOutline("Ag\n\xc3\xa4!", font, "fuzz.ttf", outline, error);
  std::fclose(font);
  if (!traced) {
    fuzz::Check(!error.empty(), "a failure has a reason");
    return 0;
  }
  size_t corners = 0;
  for (const auto& stroke : outline) {
    for (const OutlinePoint& p : stroke)
      fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y), "finite corners");
    corners += stroke.size();
  }
  if (corners < MaxOutlineCorners) {
    const std::vector<uint8_t> records = ShapeRecords(outline, 4001);
    fuzz::Check(records.empty() || records.size() == 2 * 4001, "all records or none");
  }
  return 0;
}
