#include "render/projection.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELVANE_SSE2 1
#endif

#include "platform/surface.h"
#include "render/extended.h"
#include "shapes/shapes.h"
#include "show/state.h"

double RotationMatrix[3][3];

uint8_t GreenRampValue(int index) {
  return static_cast<uint8_t>(index <= 128 ? index * 3 / 2 : 192 + (index - 128) / 2);
}

namespace {

struct Ramp {
  uint8_t green[256];
  Ramp() {
    for (int i = 0; i < 256; ++i) green[i] = GreenRampValue(i);
  }
};
const Ramp GreenRamp;

}  // namespace

void ApplyGreenRamp(Surface& surface) {
  // Once per frame for the main image: the values come from a table made once.
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = surface.palette + i * 4;
    entry[0] = 0;
    entry[1] = GreenRamp.green[i];
    entry[2] = 0;
  }
}

// --- the unit's rounding in integers -------------------------------------------------------

namespace {

// 128 bits as two halves; no compiler's own 128-bit type, so MSVC builds it too.
struct Wide {
  uint64_t hi = 0, lo = 0;
};

Wide Multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return Wide{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
              (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

int LeadingZeros(uint64_t v) {
  int n = 0;
  for (uint64_t bit = uint64_t{1} << 63; bit && !(v & bit); bit >>= 1) ++n;
  return n;
}

// A value (-1)^negative * significand * 2^exponent; a non-zero significand has its top bit set.
struct Soft {
  bool negative = false;
  int exponent = 0;
  uint64_t significand = 0;
};

// Rounds magnitude * 2^exponent (and a sticky part below it, when `inexact`) to 64 bits, to
// nearest with ties to even.
Soft Round(bool negative, Wide magnitude, int exponent, bool inexact) {
  if (magnitude.hi == 0 && magnitude.lo == 0) return Soft{negative, 0, 0};
  if (magnitude.hi == 0) {
    magnitude = Wide{magnitude.lo, 0};
    exponent -= 64;
  }
  const int shift = LeadingZeros(magnitude.hi);
  if (shift) {
    magnitude.hi = (magnitude.hi << shift) | (magnitude.lo >> (64 - shift));
    magnitude.lo <<= shift;
    exponent -= shift;
  }
  uint64_t kept = magnitude.hi;
  const uint64_t half = uint64_t{1} << 63;
  const bool up = magnitude.lo > half || (magnitude.lo == half && (inexact || (kept & 1)));
  exponent += 64;
  if (up && ++kept == 0) {
    kept = half;
    ++exponent;
  }
  return Soft{negative, exponent, kept};
}

Soft FromInteger(int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  return Round(value < 0, Wide{0, magnitude}, 0, false);
}

Soft FromDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const bool negative = bits >> 63;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  // Finite values only: the show's angles and matrix entries are.
  int exponent = biased ? biased - 1075 : -1074;
  if (biased) fraction |= uint64_t{1} << 52;
  return Round(negative, Wide{0, fraction}, exponent, false);
}

Soft Multiply(const Soft& a, const Soft& b) {
  return Round(a.negative != b.negative, Multiply(a.significand, b.significand),
               a.exponent + b.exponent, false);
}

bool MagnitudeBelow(const Soft& a, const Soft& b) {
  if (a.significand == 0 || b.significand == 0) return a.significand < b.significand;
  return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
}

Soft Add(Soft a, Soft b) {
  if (b.significand == 0) return a.significand ? a : Soft{a.negative && b.negative, 0, 0};
  if (a.significand == 0) return b;
  if (MagnitudeBelow(a, b)) std::swap(a, b);
  // a's significand on top of 128 bits, b's shifted down by the exponent difference; what falls
  // below the 128 bits is only remembered as "something".
  const Wide big{a.significand, 0};
  Wide small{b.significand, 0};
  bool sticky = false;
  const int difference = a.exponent - b.exponent;
  if (difference >= 128) {
    small = Wide{};
    sticky = true;
  } else if (difference >= 64) {
    const int s = difference - 64;
    sticky = s && (b.significand << (64 - s)) != 0;
    small = Wide{0, s ? b.significand >> s : b.significand};
  } else if (difference > 0) {
    small = Wide{b.significand >> difference, b.significand << (64 - difference)};
  }
  const int exponent = a.exponent - 64;
  if (a.negative == b.negative) {
    Wide sum{big.hi + small.hi, big.lo + small.lo};
    if (sum.lo < big.lo) ++sum.hi;
    if (sum.hi < big.hi) {
      // Carried out of 128 bits: one bit down, the lost bit joins the sticky part.
      sticky = sticky || (sum.lo & 1);
      sum = Wide{(sum.hi >> 1) | (uint64_t{1} << 63), (sum.lo >> 1) | (sum.hi << 63)};
      return Round(a.negative, sum, exponent + 1, sticky);
    }
    return Round(a.negative, sum, exponent, sticky);
  }
  // big - (small + a sliver) = (big - small - 1) + (1 - sliver), the latter strictly in (0, 1).
  Wide difference128{big.hi - small.hi, big.lo - small.lo};
  if (big.lo < small.lo) --difference128.hi;
  if (sticky) {
    if (difference128.lo == 0) --difference128.hi;
    --difference128.lo;
  }
  return Round(a.negative, difference128, exponent, sticky);
}

Soft Divide(const Soft& a, const Soft& b) {
  // floor(a * 2^65 / b) of the significands by long division, 66 bits; the remainder is the
  // sticky part.
  uint64_t remainder = a.significand;
  Wide quotient;
  for (int bit = 0; bit < 66; ++bit) {
    bool carry = false;
    if (bit) {
      carry = remainder >> 63;
      remainder <<= 1;
    }
    quotient = Wide{(quotient.hi << 1) | (quotient.lo >> 63), quotient.lo << 1};
    if (carry || remainder >= b.significand) {
      remainder -= b.significand;
      quotient.lo |= 1;
    }
  }
  return Round(a.negative != b.negative, quotient, a.exponent - b.exponent - 65, remainder != 0);
}

double ToDouble(const Soft& v) {
  if (v.significand == 0) return v.negative ? -0.0 : 0.0;
  uint64_t kept = v.significand >> 11;
  const uint64_t rest = v.significand & 0x7FF;
  int exponent = v.exponent + 11;
  if ((rest > 0x400 || (rest == 0x400 && (kept & 1))) && ++kept == uint64_t{1} << 53) {
    kept >>= 1;
    ++exponent;
  }
  const double magnitude = std::ldexp(static_cast<double>(kept), exponent);
  return v.negative ? -magnitude : magnitude;
}

int32_t Truncate(const Soft& v) {
  constexpr int32_t Indefinite = INT32_MIN;
  if (v.significand == 0 || v.exponent <= -64) return 0;
  if (v.exponent >= 0) return Indefinite;
  const uint64_t whole = v.significand >> -v.exponent;
  if (v.negative)
    return whole <= 0x80000000u ? static_cast<int32_t>(-static_cast<int64_t>(whole)) : Indefinite;
  return whole < 0x80000000u ? static_cast<int32_t>(whole) : Indefinite;
}

}  // namespace

int32_t SoftRotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
  const Soft sum = Add(Add(Multiply(FromInteger(x), FromDouble(m[0])),
                           Multiply(FromInteger(y), FromDouble(m[1]))),
                       Multiply(FromInteger(z), FromDouble(m[2])));
  return Truncate(sum);
}

int32_t SoftProjectCoordinate(int32_t u, int32_t w) {
  if (w == 0) return INT32_MIN;  // u / 0 is infinite (or not a number): the unit's indefinite
  const Soft d = Divide(FromInteger(w), FromInteger(50));
  return Truncate(Divide(FromInteger(u), d));
}

double SoftNextRotationAngle(double angle) {
  static const Soft Step = Divide(FromInteger(13), FromInteger(1000));  // 0.013L
  return ToDouble(Add(FromDouble(angle), Step));
}

// The unit's cosine and sine of every angle the show reaches, made on an x87 unit by
// make-rotation-table, and the morph weights.
#include "render/rotation_table.inc"

bool TabledRotation(int frame, double& c, double& s) {
  if (frame < 0 || frame >= RotationFrames) return false;
  c = RotationTable[frame][0];
  s = RotationTable[frame][1];
  return true;
}

// --- exact where it counts, quick elsewhere ------------------------------------------------

namespace {

int32_t ExactRotateRow(const double* m, int32_t x, int32_t y, int32_t z) {
#if ZELVANE_USES_X87
  return X87RotateRow(m, x, y, z);
#else
  return SoftRotateRow(m, x, y, z);
#endif
}

int32_t ExactProjectCoordinate(int32_t u, int32_t w) {
#if ZELVANE_USES_X87
  return X87ProjectCoordinate(u, w);
#else
  return SoftProjectCoordinate(u, w);
#endif
}

// w / 50 rounds to 64 bits, and u over that rounds again; the truncated result is the integer
// quotient of 50u by w except where that division is exact, when it may come out one less in
// magnitude. Those cases are settled once here, for every depth and coordinate a frame can give.
constexpr int TableDepths = 256;  // w = 1 ... 255
constexpr int TableCoordinates = 512;  // |u| = 0 ... 511
struct ProjectionTable {
  // M = ceil(2^32 / w): with n = 50 |u|, the high half of n M is n / w, and n % w == 0 exactly
  // when the low half is below M; stored with the 50 taken in.
  uint64_t magic[TableDepths], fifty[TableDepths];
  uint64_t oneLess[TableDepths][TableCoordinates / 64];
  ProjectionTable() {
    UseExtendedPrecision();
    magic[0] = fifty[0] = 0;
    for (int w = 1; w < TableDepths; ++w) {
      magic[w] = ((uint64_t{1} << 32) + static_cast<uint64_t>(w) - 1) / static_cast<uint64_t>(w);
      fifty[w] = 50 * magic[w];
      for (auto& word : oneLess[w]) word = 0;
      for (int u = 1; u < TableCoordinates; ++u) {
        if (50 * u % w != 0) continue;
        if (ExactProjectCoordinate(u, w) != 50 * u / w)
          oneLess[w][u / 64] |= uint64_t{1} << (u % 64);
      }
    }
  }
};

const ProjectionTable& Projection() {
  static const ProjectionTable table;
  return table;
}

inline int32_t QuickProject(const ProjectionTable& table, int32_t u, int32_t w) {
  if (static_cast<uint32_t>(w - 1) >= TableDepths - 1 ||
      static_cast<uint32_t>(u + (TableCoordinates - 1)) >= 2 * TableCoordinates - 1)
    return ExactProjectCoordinate(u, w);
  const uint32_t a = static_cast<uint32_t>(u < 0 ? -u : u);
  const uint64_t product = a * table.fifty[w];
  const uint32_t exact = static_cast<uint32_t>(product) < table.magic[w];
  const uint32_t q = static_cast<uint32_t>(product >> 32) -
                     (exact & static_cast<uint32_t>(table.oneLess[w][a / 64] >> (a % 64)));
  return u < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

}  // namespace

bool QuickTurn(double c, double s, int32_t x, int32_t y, int32_t& u, int32_t& v) {
  // For |x|, |y| <= 1024 and |c|, |s| <= 1 the products are exact in 64 bits and the sums in
  // doubles lie within 2^-41 of the exact ones, which the unit rounds by at most 2^-53: unless
  // a sum lands within 2^-40 of a whole number both truncate alike.
  if (x < -1024 || x > 1024 || y < -1024 || y > 1024) return false;
  if (x == 0 && y == 0) {
    u = v = 0;  // 0 * c + 0 * s is 0 at any angle
    return true;
  }
  constexpr double Margin = 0x1p-40;
#if ZELVANE_SSE2
  // u in the low lane, v in the high one: x * (c, s) + y * (s, -c).
  const __m128d sum = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(x), _mm_set_pd(s, c)),
                                 _mm_mul_pd(_mm_set1_pd(y), _mm_set_pd(-c, s)));
  const __m128d magnitude = _mm_and_pd(sum, _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)));
  const __m128d fraction =
      _mm_sub_pd(magnitude, _mm_cvtepi32_pd(_mm_cvttpd_epi32(magnitude)));
  const __m128d near = _mm_or_pd(_mm_cmplt_pd(fraction, _mm_set1_pd(Margin)),
                                 _mm_cmpgt_pd(fraction, _mm_set1_pd(1 - Margin)));
  if (_mm_movemask_pd(near)) return false;
  const __m128i whole = _mm_cvttpd_epi32(sum);
  u = _mm_cvtsi128_si32(whole);
  v = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  return true;
#else
  const double su = static_cast<double>(x) * c + static_cast<double>(y) * s;
  const double sv = static_cast<double>(x) * s + static_cast<double>(y) * -c;
  for (const double sum : {su, sv}) {
    const double magnitude = std::fabs(sum);
    const double fraction = magnitude - static_cast<double>(static_cast<int32_t>(magnitude));
    if (fraction < Margin || fraction > 1 - Margin) return false;
  }
  u = static_cast<int32_t>(su);
  v = static_cast<int32_t>(sv);
  return true;
#endif
}

int MorphWeight(uint8_t phase) {
#if ZELVANE_USES_X87
  return X87MorphWeight(phase);
#else
  return TabledMorphWeights[phase];
#endif
}

namespace {

#if !ZELVANE_USES_X87
// The frame whose angle this is, or -1 for an angle the show's steps from 0 never give.
int AngleFrame(double angle) {
  static const struct Angles {
    double value[RotationFrames];
    Angles() {
      value[0] = 0;
      for (int n = 1; n < RotationFrames; ++n) value[n] = SoftNextRotationAngle(value[n - 1]);
    }
  } angles;
  const double guess = std::floor(angle / 0.013 + 0.5);
  if (!(guess >= 0 && guess < RotationFrames)) return -1;
  const int n = static_cast<int>(guess);
  for (int k = n > 0 ? n - 1 : 0; k <= n + 1 && k < RotationFrames; ++k)
    if (angles.value[k] == angle) return k;
  return -1;
}
#endif

}  // namespace

void BuildRotation() {
  // Stored as doubles: the turn is only as exact as the values the matrix keeps.
#if ZELVANE_USES_X87
  const double c = static_cast<double>(FpuCos(RotationAngle));
  const double s = static_cast<double>(FpuSin(RotationAngle));
#else
  double c = 0, s = 0;
  if (!TabledRotation(AngleFrame(RotationAngle), c, s)) {
    // Never reached by the show: no unit to ask, so the library's values.
    c = std::cos(RotationAngle);
    s = std::sin(RotationAngle);
  }
#endif
  const double m[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) RotationMatrix[r][k] = m[r][k];
}

int32_t ProjectCoordinate(int32_t u, int32_t w) { return QuickProject(Projection(), u, w); }

double NextRotationAngle(double angle) {
#if ZELVANE_USES_X87
  return X87NextRotationAngle(angle);
#else
  return SoftNextRotationAngle(angle);
#endif
}

void ProjectPoints(Surface& surface) {
  UseExtendedPrecision();
  BuildRotation();
  // Weights and matrix once per frame; per point only integers and doubles, with the unit's
  // own rounding called in only where it could decide the outcome.
  const int32_t g = MorphWeight(MorphPhase);
  const double* const rowU = RotationMatrix[0];
  const double* const rowV = RotationMatrix[1];
  const double c = rowU[0], s = rowU[1];
  // The quick turn needs the matrix as BuildRotation makes it, |c|, |s| <= 1 and no z terms.
  const bool quick = std::fabs(c) <= 1 && std::fabs(s) <= 1 && rowU[2] == 0 && rowV[0] == s &&
                     rowV[1] == -c && rowV[2] == 0;
  const ProjectionTable& table = Projection();
  const bool direct = surface.bitsPerPixel == 8 && surface.width == 640 &&
                      surface.height == 480 && surface.rowBytes == 640;
  uint8_t* const pixels = surface.pixels.data();
  const int last = static_cast<uint16_t>(LastPoint) < PointCapacity
                       ? static_cast<uint16_t>(LastPoint)
                       : PointCapacity - 1;
  uint8_t offSurface = 0;  // where clipped points go, so that no branch waits on clipping
  for (int i = 0; i <= last; ++i) {
    const ShapePoint& a = ShapeA[i];
    const ShapePoint& b = ShapeB[i];
    // h * b + g * a with h = 255 - g, one multiplication per coordinate.
    const int32_t zb = (255 * b.z + g * (a.z - b.z)) / 256;
    const int32_t xb = (255 * b.x + g * (a.x - b.x)) / 256;
    const int32_t yb = (255 * b.y + g * (a.y - b.y)) / 256;
    // w is zb exactly (0 * x + 0 * y + 1 * z). Nothing at or behind the eye is drawn; such a
    // point goes the whole way at depth 1 and is dropped at the end.
    const bool behind = zb <= 0;
    const int32_t w = behind ? 1 : zb;
    int32_t u, v;
    if (!quick || !QuickTurn(c, s, xb, yb, u, v)) {
      u = ExactRotateRow(rowU, xb, yb, w);
      v = ExactRotateRow(rowV, xb, yb, w);
    }
    const int32_t sx = QuickProject(table, u, w);
    const int32_t sy = QuickProject(table, v, w);
    const bool inside = !behind && sx > -315 && sx < 315 && sy > -235 && sy < 235;
    const uint8_t index = static_cast<uint8_t>(255 - w);
    if (direct) {
      uint8_t* const target = inside ? pixels + (sy + 240) * 640 + (sx + 320) : &offSurface;
      *target = index;
    } else if (inside) {
      WritePixel(surface, sy + 240, sx + 320, index);
    }
  }
}
