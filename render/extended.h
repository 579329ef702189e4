// The show's arithmetic: a 64-bit significand for every intermediate, round to nearest, the
// angle and the matrix stored as doubles, truncation toward zero, and the x87 unit's own sine and
// cosine. Two ways to get it exactly:
//  - the x87 unit itself, where long double is its 80-bit format and GNU inline assembly reaches
//    it (GCC, Clang, MinGW on x86);
//  - integer arithmetic that rounds as the unit does (the Soft functions below), with the unit's
//    sine and cosine for every angle the show reaches taken from a table made on it. Used
//    everywhere else (ARM64, MSVC, WebAssembly), and on x86 when ZELVANE_PORTABLE_EXACT is set.
#pragma once

#include <cfloat>
#include <cstdint>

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

// The show's operations done by the unit, as the show defines them.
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

#else

inline void UseExtendedPrecision() {}

#endif

// The same operations in integer arithmetic, rounding every step to a 64-bit significand (ties
// to even) as the unit does; conversions truncate toward zero, and a result outside 32 bits is
// 0x80000000, the unit's "integer indefinite".
int32_t SoftRotateRow(const double* m, int32_t x, int32_t y, int32_t z);
int32_t SoftProjectCoordinate(int32_t u, int32_t w);
double SoftNextRotationAngle(double angle);

// The unit's cosine and sine of the show's angle after `frame` steps, rounded to double as the
// matrix stores them; false past the frames the show can reach.
bool TabledRotation(int frame, double& c, double& s);
// How many steps the table covers: frames 0 ... RotationFrames - 1.
extern const int RotationFrames;
// ShapeA's morph weight at each phase, as the unit's cosine gives it.
extern const uint8_t TabledMorphWeights[256];
