#include "render/projection.h"

#include <cmath>

#include "image/surface.h"
#include "render/fast_projection.h"
#include "render/fast_turn.h"
#include "render/unit.h"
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
      if (UnitProjectCoordinate(u, w) != 50 * u / w) oneLess[w][u / 64] |= uint64_t{1} << (u % 64);
    }
  }
}

const ProjectionTable& Projection() {
  static const ProjectionTable table;
  return table;
}

int MorphWeight(uint8_t phase) {
  return UnitMorphWeight(phase);
}

void BuildRotation(double angle, double matrix[3][3]) {
  // Stored as doubles: the turn is only as exact as the values the matrix keeps.
  double c = 0, s = 0;
  UnitRotation(angle, c, s);
  const double m[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) matrix[r][k] = m[r][k];
}

int32_t ProjectCoordinate(int32_t u, int32_t w) {
  return FastProject(Projection(), u, w);
}

double NextRotationAngle(double angle) {
  return UnitNextRotationAngle(angle);
}

int LastDrawnPoint(int32_t lastPoint) {
  // The original counts its points with a 16-bit loop variable, so it reads LastPoint through its
  // low 16 bits, unsigned. The show keeps it within 10 ... 4000; beyond the set, the set ends it.
  const int low = static_cast<uint16_t>(lastPoint);
  return low < PointCapacity ? low : PointCapacity - 1;
}

// The unit's turn is called in only where the fast turn cannot settle the truncation.
void PlotPoints(Surface& surface, const FrameSetup& f, int first, int end) {
  const ProjectionTable& table = Projection();
  uint8_t offSurface = 0;  // where clipped points go, so that no branch waits on clipping
  for (int i = first; i < end; ++i) {
    const ShapePoint& a = f.a[i];
    const ShapePoint& b = f.b[i];
    // h * b + g * a with h = 255 - g, one multiplication per coordinate.
    const int32_t zb = (255 * b.z + f.g * (a.z - b.z)) / 256;
    const int32_t xb = (255 * b.x + f.g * (a.x - b.x)) / 256;
    const int32_t yb = (255 * b.y + f.g * (a.y - b.y)) / 256;
    // w is zb exactly (0 * x + 0 * y + 1 * z). Nothing at or behind the eye is drawn; such a
    // point goes the whole way at depth 1 and is dropped at the end.
    const bool behind = zb <= 0;
    const int32_t w = behind ? 1 : zb;
    int32_t u, v;
    if (!f.quick || !FastTurn(f.c, f.s, xb, yb, u, v)) {
      u = UnitRotateRow(f.rowU, xb, yb, w);
      v = UnitRotateRow(f.rowV, xb, yb, w);
    }
    const int32_t sx = FastProject(table, u, w);
    const int32_t sy = FastProject(table, v, w);
    const bool inside = !behind && sx > -315 && sx < 315 && sy > -235 && sy < 235;
    const uint8_t index = static_cast<uint8_t>(255 - w);
    if (f.direct) {
      uint8_t* const target = inside ? f.pixels + (sy + 240) * 640 + (sx + 320) : &offSurface;
      *target = index;
    } else if (inside) {
      WritePixel(surface, sy + 240, sx + 320, index);
    }
  }
}

void ProjectPoints(Surface& surface, const PointCloud& cloud) {
  UseExtendedPrecision();
  double matrix[3][3];
  BuildRotation(cloud.rotationAngle, matrix);
  // Weights and matrix once per frame; per point only integers and doubles, with the unit's
  // own rounding called in only where it could decide the outcome.
  FrameSetup f;
  f.a = cloud.shapeA.points;
  f.b = cloud.shapeB.points;
  f.g = MorphWeight(cloud.morphPhase);
  for (int k = 0; k < 3; ++k) {
    f.rowU[k] = matrix[0][k];
    f.rowV[k] = matrix[1][k];
  }
  f.c = f.rowU[0];
  f.s = f.rowU[1];
  // The fast turn needs the matrix as BuildRotation makes it, |c|, |s| <= 1 and no z terms.
  f.quick = std::fabs(f.c) <= 1 && std::fabs(f.s) <= 1 && f.rowU[2] == 0 && f.rowV[0] == f.s &&
            f.rowV[1] == -f.c && f.rowV[2] == 0;
  f.direct = surface.bitsPerPixel == 8 && surface.width == 640 && surface.height == 480 &&
             surface.rowBytes == 640;
  f.pixels = surface.pixels.data();
  const int end = LastDrawnPoint(cloud.lastPoint) + 1;
  const int first = f.quick && f.direct ? ProjectBlocks(surface, f, end) : 0;
  PlotPoints(surface, f, first, end);
}
