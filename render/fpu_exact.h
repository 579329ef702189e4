// The show's arithmetic exactly, as this build computes it: on the x87 unit where it is used
// (render/fpu_x87.h), else in its software equivalent (render/fpu_software.h). This is the
// definition every faster path is checked against.
#pragma once

#include <cstdint>

#include "render/fpu_software.h"
#include "render/fpu_x87.h"
#include "runtime/fpu.h"

inline int32_t FpuRotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
#if ZELVANE_USES_X87
  return X87RotateRow(m, x, y, z);
#else
  return SoftRotateRow(m, x, y, z);
#endif
}

// truncate(u / (w / 50)).
inline int32_t FpuProjectCoordinate(int32_t u, int32_t w) {
#if ZELVANE_USES_X87
  return X87ProjectCoordinate(u, w);
#else
  return SoftProjectCoordinate(u, w);
#endif
}

inline double FpuNextRotationAngle(double angle) {
#if ZELVANE_USES_X87
  return X87NextRotationAngle(angle);
#else
  return SoftNextRotationAngle(angle);
#endif
}

// ShapeA's weight at a morph phase: truncate(128 - 128 cos(phase / 81)).
inline int FpuMorphWeight(uint8_t phase) {
#if ZELVANE_USES_X87
  return X87MorphWeight(phase);
#else
  return SoftMorphWeights[phase];
#endif
}

// The unit's cosine and sine of an angle, rounded to double as the matrix stores them. A build
// without the unit knows them only for the show's own angles (SoftHasRotation) and raises
// ENoExactValue for any other.
void FpuRotation(double angle, double& c, double& s);
// Whether FpuRotation can give this angle's values: always with the unit.
bool FpuHasRotation(double angle);
