// The frame's points exactly as the show defines them, every step in the unit's arithmetic and in
// the defined order: the definition ProjectPoints is checked against.
#include "image/surface.h"
#include "render/fpu_exact.h"
#include "render/projection.h"
#include "render/screen.h"
#include "runtime/fpu.h"

void ReferenceProjectPoints(Surface& surface, const PointCloud& cloud) {
  UseExtendedPrecision();
  double m[3][3];
  BuildRotation(cloud.rotationAngle, m);
  const int g = FpuMorphWeight(cloud.morphPhase), h = 255 - g;
  const int last = LastDrawnPoint(cloud.lastPoint);
  for (int i = 0; i <= last; ++i) {
    const ShapePoint a = cloud.shapeA[i], b = cloud.shapeB[i];
    const int32_t xb = (h * b.x + g * a.x) / 256, yb = (h * b.y + g * a.y) / 256,
                  zb = (h * b.z + g * a.z) / 256;
    const int32_t u = FpuRotateRow(m[0], xb, yb, zb), v = FpuRotateRow(m[1], xb, yb, zb);
    const int32_t w = FpuRotateRow(m[2], xb, yb, zb);
    if (zb <= 0) continue;
    const int32_t sx = FpuProjectCoordinate(u, w), sy = FpuProjectCoordinate(v, w);
    if (sx > -ClipX && sx < ClipX && sy > -ClipY && sy < ClipY)
      WritePixel(surface, sy + ScreenCentreY, sx + ScreenCentreX, static_cast<uint32_t>(255 - w));
  }
}
