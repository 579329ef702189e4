#include "render/fast_projection.h"

#include "image/surface.h"
#include "render/fast_turn.h"
#include "render/fpu_exact.h"
#include "render/screen.h"
#include "runtime/fpu.h"

ProjectionTable::ProjectionTable() {
  UseExtendedPrecision();
  magic[0] = fifty[0] = 0;
  for (int w = 1; w < TableDepths; ++w) {
    magic[w] = ((uint64_t{1} << 32) + static_cast<uint64_t>(w) - 1) / static_cast<uint64_t>(w);
    fifty[w] = 50 * magic[w];
    for (auto& word : oneLess[w]) word = 0;
    for (int u = 1; u < TableCoordinates; ++u) {
      if (50 * u % w != 0) continue;
      if (FpuProjectCoordinate(u, w) != 50 * u / w) oneLess[w][u / 64] |= uint64_t{1} << (u % 64);
    }
  }
}

const ProjectionTable& Projection() {
  static const ProjectionTable table;
  return table;
}

// The unit's turn is called in only where the fast turn cannot settle the truncation.
void PlotPoints(Surface& surface, const FrameSetup& f, int first, int end) {
  const ProjectionTable& table = Projection();
  uint8_t offSurface = 0;  // where clipped points go, so that no branch waits on clipping
  for (int i = first; i < end; ++i) {
    const ShapePoint& a = f.a[i];
    const ShapePoint& b = f.b[i];
    const int32_t zb = Blend(a.z, b.z, f.g), xb = Blend(a.x, b.x, f.g), yb = Blend(a.y, b.y, f.g);
    // w is zb exactly (0 * x + 0 * y + 1 * z). Nothing at or behind the eye is drawn; such a
    // point goes the whole way at depth 1 and is dropped at the end.
    const bool behind = zb <= 0;
    const int32_t w = behind ? 1 : zb;
    int32_t u, v;
    if (!f.quick || !FastTurn(f.c, f.s, xb, yb, u, v)) {
      u = FpuRotateRow(f.rowU, xb, yb, w);
      v = FpuRotateRow(f.rowV, xb, yb, w);
    }
    const int32_t sx = FastProject(table, u, w);
    const int32_t sy = FastProject(table, v, w);
    const bool inside = !behind && sx > -ClipX && sx < ClipX && sy > -ClipY && sy < ClipY;
    const uint8_t index = static_cast<uint8_t>(255 - w);
    if (f.direct) {
      uint8_t* const target = inside ? f.pixels + ScreenOffset(sx, sy) : &offSurface;
      *target = index;
    } else if (inside) {
      WritePixel(surface, sy + ScreenCentreY, sx + ScreenCentreX, index);
    }
  }
}
