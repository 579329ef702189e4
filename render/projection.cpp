#include "render/projection.h"

#include <cmath>

#include "image/surface.h"
#include "render/fast_blocks.h"
#include "render/fast_projection.h"
#include "render/fpu_exact.h"
#include "render/screen.h"
#include "runtime/fpu.h"

int MorphWeight(uint8_t phase) {
  return FpuMorphWeight(phase);
}

void BuildRotation(double angle, double matrix[3][3]) {
  // Stored as doubles: the turn is only as exact as the values the matrix keeps.
  double c = 0, s = 0;
  FpuRotation(angle, c, s);
  const double m[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) matrix[r][k] = m[r][k];
}

int32_t ProjectCoordinate(int32_t u, int32_t w) {
  return FastProject(Projection(), u, w);
}

double NextRotationAngle(double angle) {
  return FpuNextRotationAngle(angle);
}

int LastDrawnPoint(int32_t lastPoint) {
  // The original counts its points with a 16-bit loop variable, so it reads LastPoint through its
  // low 16 bits, unsigned. The show keeps it within 10 ... 4000; beyond the set, the set ends it.
  const int low = static_cast<uint16_t>(lastPoint);
  return low < PointCapacity ? low : PointCapacity - 1;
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
  f.direct = surface.bitsPerPixel == 8 && surface.width == ScreenWidth &&
             surface.height == ScreenHeight && surface.rowBytes == ScreenWidth;
  f.pixels = surface.pixels.data();
  const int end = LastDrawnPoint(cloud.lastPoint) + 1;
  const int first = f.quick && f.direct ? ProjectBlocks(surface, f, end) : 0;
  PlotPoints(surface, f, first, end);
}
