// The show's operations done by the x87 unit itself, as the show defines them. Only where the
// unit is reachable (runtime/fpu.h); the control word must be set (UseExtendedPrecision).
#pragma once

#include <cstdint>

#include "runtime/fpu.h"

#if ZELVANE_HAS_X87

using Extended = long double;

inline Extended FpuCos(Extended x) {
  Extended r;
  __asm__("fcos" : "=t"(r) : "0"(x));
  return r;
}

inline Extended FpuSin(Extended x) {
  Extended r;
  __asm__("fsin" : "=t"(r) : "0"(x));
  return r;
}

inline int32_t X87RotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
  const Extended sum = static_cast<Extended>(x) * m[0] + static_cast<Extended>(y) * m[1] +
                       static_cast<Extended>(z) * m[2];
  return static_cast<int32_t>(sum);
}

inline int32_t X87ProjectCoordinate(int32_t u, int32_t w) {
  const Extended d = static_cast<Extended>(w) / 50;
  return static_cast<int32_t>(static_cast<Extended>(u) / d);
}

inline double X87NextRotationAngle(double angle) {
  return static_cast<double>(static_cast<Extended>(angle) + 0.013L);
}

inline int X87MorphWeight(uint8_t phase) {
  const Extended c = FpuCos(static_cast<Extended>(phase) / 81);
  return static_cast<int>(128 - 128 * c);
}

#endif
