// The morphing point cloud: blend, turn, project and plot.
//
// Two ways to compute one frame, with the same pixels: ReferenceProjectPoints does every step as
// the show defines it, in the unit's arithmetic (render/fpu_exact.h); ProjectPoints, which the show
// uses, takes the fast paths (render/fast_*.h) that the exhaustive tests check against it and
// calls the unit's arithmetic in only where a fast path cannot settle a truncation.
#pragma once

#include <cstdint>

#include "shapes/shapes.h"

struct Surface;

// What one frame's projection reads.
struct PointCloud {
  const PointSet& shapeA;  // weighs g, all of it at phases 245 ... 255
  const PointSet& shapeB;  // weighs 255 - g, all of it at phases 0 ... 10
  uint8_t morphPhase;
  int32_t lastPoint;  // read through its low 16 bits, as the show does
  double rotationAngle;
};

// Points 0 ... lastPoint of the cloud, over whatever the surface already holds.
void ProjectPoints(Surface& surface, const PointCloud& cloud);
void ReferenceProjectPoints(Surface& surface, const PointCloud& cloud);

// Rows u, v, w: (c, s, 0), (s, -c, 0), (0, 0, 1) with c and s the unit's cosine and sine of the
// angle, stored as doubles.
void BuildRotation(double angle, double matrix[3][3]);
// ShapeA's weight at a morph phase: truncate(128 - 128 cos(phase / 81)); ShapeB's is 255 minus it.
int MorphWeight(uint8_t phase);
// Screen offset of a rotated coordinate at depth w: truncate(u / (w / 50)), in extended precision.
int32_t ProjectCoordinate(int32_t u, int32_t w);
// The angle after one frame's step of 0.013.
double NextRotationAngle(double angle);

// The highest point index drawn: the low 16 bits of lastPoint, at most the set's last point.
int LastDrawnPoint(int32_t lastPoint);
