// 80-bit extended arithmetic as the x87 unit does it: a 64-bit significand for every
// intermediate, round to nearest, and the unit's own sine and cosine. The build refuses any
// target whose long double is not this format, so these are exact wherever the show compiles.
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64, "the show needs the 80-bit extended long double");

using Extended = long double;

// The x87 control word may come up with 53-bit precision (the Windows default); set 64-bit
// precision and round-to-nearest, as the show's arithmetic assumes.
inline void UseExtendedPrecision() {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  word = static_cast<unsigned short>((word & ~0x0F00u) | 0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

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
