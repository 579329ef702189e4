// The show's operations done by the x87 unit itself, as the show defines them. Only where the
// unit is reachable (runtime/fpu.h); the control word must be set (UseExtendedPrecision).
#pragma once

#include <cstdint>

#include "runtime/fpu.h"

#if ZELVANE_HAS_X87

using Extended = long double;

inline Extended X87Cos(Extended x) {
  Extended r;
  __asm__("fcos" : "=t"(r) : "0"(x));
  return r;
}

inline Extended X87Sin(Extended x) {
  Extended r;
  __asm__("fsin" : "=t"(r) : "0"(x));
  return r;
}

inline int32_t X87RotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
  const Extended sum = static_cast<Extended>(x) * m[0] + static_cast<Extended>(y) * m[1] +
                       static_cast<Extended>(z) * m[2];
  return static_cast<int32_t>(sum);
}

// truncate(v) for |v| < 2^30 without a truncating conversion, which costs two loads of the
// control word on a unit without SSE3: the conversion to nearest (the unit's mode while the show
// runs), then one step toward zero where that went past v.
inline int32_t X87Truncate(Extended v) {
  int32_t n;
  __asm__("fistpl %0" : "=m"(n) : "t"(v) : "st");
  const Extended past = v - static_cast<Extended>(n);
  if (v >= 0) return past < 0 ? n - 1 : n;
  return past > 0 ? n + 1 : n;
}

// The plain turn u = x c + y s, v = x s - y c for |x|, |y| <= 2^10, exactly as X87RotateRow
// gives it for the rows (c, s, 0) and (s, -c, 0): both products are exact in 64 bits, the sum
// rounds once, and the z term adds 0.
inline void X87Turn(double c, double s, int32_t x, int32_t y, int32_t& u, int32_t& v) {
  u = X87Truncate(static_cast<Extended>(x) * c + static_cast<Extended>(y) * s);
  v = X87Truncate(static_cast<Extended>(x) * s + static_cast<Extended>(y) * -c);
}

inline int32_t X87ProjectCoordinate(int32_t u, int32_t w) {
  const Extended d = static_cast<Extended>(w) / 50;
  return static_cast<int32_t>(static_cast<Extended>(u) / d);
}

inline double X87NextRotationAngle(double angle) {
  return static_cast<double>(static_cast<Extended>(angle) + 0.013L);
}

inline int X87MorphWeight(uint8_t phase) {
  const Extended c = X87Cos(static_cast<Extended>(phase) / 81);
  return static_cast<int>(128 - 128 * c);
}

#endif
