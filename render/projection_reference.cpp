// The frame's points exactly as the show defines them, every step in the unit's arithmetic and in
// the defined order: the definition ProjectPoints is checked against.
#include "image/surface.h"
#include "render/projection.h"
#include "render/unit.h"
#include "runtime/fpu.h"

void ReferenceProjectPoints(Surface& surface, const PointCloud& cloud) {
  UseExtendedPrecision();
  double m[3][3];
  BuildRotation(cloud.rotationAngle, m);
  const int g = UnitMorphWeight(cloud.morphPhase), h = 255 - g;
  const int last = LastDrawnPoint(cloud.lastPoint);
  for (int i = 0; i <= last; ++i) {
    const ShapePoint a = cloud.shapeA[i], b = cloud.shapeB[i];
    const int32_t xb = (h * b.x + g * a.x) / 256, yb = (h * b.y + g * a.y) / 256,
                  zb = (h * b.z + g * a.z) / 256;
    const int32_t u = UnitRotateRow(m[0], xb, yb, zb), v = UnitRotateRow(m[1], xb, yb, zb);
    const int32_t w = UnitRotateRow(m[2], xb, yb, zb);
    if (zb <= 0) continue;
    const int32_t sx = UnitProjectCoordinate(u, w), sy = UnitProjectCoordinate(v, w);
    if (sx > -315 && sx < 315 && sy > -235 && sy < 235)
      WritePixel(surface, sy + 240, sx + 320, static_cast<uint32_t>(255 - w));
  }
}
