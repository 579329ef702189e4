// The floating-point unit the show's arithmetic is defined on: a 64-bit significand for every
// intermediate, round to nearest, truncation toward zero, and the x87 unit's own sine and cosine.
// Where long double is the x87's 80-bit format and GNU inline assembly reaches the unit (GCC,
// Clang, MinGW on x86) the show computes on it; everywhere else (ARM64, MSVC, WebAssembly, or x86
// with ZELVANE_PORTABLE_EXACT) in integer arithmetic that rounds the same way.
#pragma once

#include <cfloat>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    LDBL_MANT_DIG == 64
#define ZELVANE_HAS_X87 1
#else
#define ZELVANE_HAS_X87 0
#endif

#if ZELVANE_HAS_X87 && !defined(ZELVANE_PORTABLE_EXACT)
#define ZELVANE_USES_X87 1
#else
#define ZELVANE_USES_X87 0
#endif

#if ZELVANE_HAS_X87
// The x87 control word may come up with 53-bit precision (the Windows default); set 64-bit
// precision and round-to-nearest, as the show's arithmetic assumes. Per thread.
inline void UseExtendedPrecision() {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  word = static_cast<unsigned short>((word & ~0x0F00u) | 0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(word));
}
#else
inline void UseExtendedPrecision() {}
#endif
