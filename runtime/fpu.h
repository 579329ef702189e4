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

// The x87 control word, wherever GNU inline assembly reaches the unit (whatever long double is).
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZELVANE_X87_CONTROL 1
inline unsigned short X87ControlWord() {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void SetX87ControlWord(unsigned short word) {
  __asm__ volatile("fldcw %0" : : "m"(word));
}
// The control word with precision control `bits` (0x0000 24, 0x0200 53, 0x0300 64 bits).
inline unsigned short X87Precision(unsigned short word, unsigned bits) {
  return static_cast<unsigned short>((word & ~0x0300u) | bits);
}
#else
#define ZELVANE_X87_CONTROL 0
#endif

#if ZELVANE_HAS_X87
// The x87 control word may come up with 53-bit precision (the Windows default); set 64-bit
// precision and round-to-nearest, as the show's arithmetic assumes. Per thread.
inline void UseExtendedPrecision() {
  // Rounding control 00 (nearest) with the precision.
  SetX87ControlWord(
      X87Precision(static_cast<unsigned short>(X87ControlWord() & ~0x0C00u), 0x0300u));
}
#else
inline void UseExtendedPrecision() {}
#endif
