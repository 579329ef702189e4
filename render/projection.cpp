#include "render/projection.h"

#include "platform/surface.h"
#include "render/extended.h"
#include "shapes/shapes.h"
#include "show/state.h"

double RotationMatrix[3][3];

uint8_t GreenRampValue(int index) {
  return static_cast<uint8_t>(index <= 128 ? index * 3 / 2 : 192 + (index - 128) / 2);
}

void ApplyGreenRamp(Surface& surface) {
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = surface.palette + i * 4;
    entry[0] = 0;
    entry[1] = GreenRampValue(i);
    entry[2] = 0;
  }
}

int MorphWeight(uint8_t phase) {
  const Extended c = FpuCos(static_cast<Extended>(phase) / 81);
  return static_cast<int>(128 - 128 * c);
}

void BuildRotation() {
  // Stored as doubles: the turn is only as exact as the values the matrix keeps.
  const double c = static_cast<double>(FpuCos(RotationAngle));
  const double s = static_cast<double>(FpuSin(RotationAngle));
  const double m[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) RotationMatrix[r][k] = m[r][k];
}

int32_t ProjectCoordinate(int32_t u, int32_t w) {
  // Depth over 50 first, then the coordinate over that: the rounding of w / 50 is part of the
  // picture (u = w = 30 lands on 49, not 50).
  const Extended d = static_cast<Extended>(w) / 50;
  return static_cast<int32_t>(static_cast<Extended>(u) / d);
}

double NextRotationAngle(double angle) {
  return static_cast<double>(static_cast<Extended>(angle) + 0.013L);
}

static int32_t RotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
  const Extended sum = static_cast<Extended>(x) * m[0] + static_cast<Extended>(y) * m[1] +
                       static_cast<Extended>(z) * m[2];
  return static_cast<int32_t>(sum);
}

void ProjectPoints(Surface& surface) {
  UseExtendedPrecision();
  BuildRotation();
  const int32_t g = MorphWeight(MorphPhase);
  const int32_t h = 255 - g;
  const int last = static_cast<uint16_t>(LastPoint) < PointCapacity
                       ? static_cast<uint16_t>(LastPoint)
                       : PointCapacity - 1;
  for (int i = 0; i <= last; ++i) {
    const ShapePoint& a = ShapeA[i];
    const ShapePoint& b = ShapeB[i];
    const int32_t xb = (h * b.x + g * a.x) / 256;
    const int32_t yb = (h * b.y + g * a.y) / 256;
    const int32_t zb = (h * b.z + g * a.z) / 256;
    const int32_t u = RotateRow(RotationMatrix[0], xb, yb, zb);
    const int32_t v = RotateRow(RotationMatrix[1], xb, yb, zb);
    const int32_t w = RotateRow(RotationMatrix[2], xb, yb, zb);
    if (zb <= 0) continue;
    const int32_t sx = ProjectCoordinate(u, w);
    const int32_t sy = ProjectCoordinate(v, w);
    if (sx <= -315 || sx >= 315 || sy <= -235 || sy >= 235) continue;
    WritePixel(surface, sy + 240, sx + 320, static_cast<uint32_t>(255 - w) & 0xFF);
  }
}
