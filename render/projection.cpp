#include "render/projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELVANE_SSE2 1
#endif
// Blocks of points place their pixels by 64-bit addresses in SSE2 lanes.
#if defined(ZELVANE_SSE2) && (defined(__x86_64__) || defined(_M_X64))
#define ZELVANE_BLOCKS 1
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
  const Soft sum = Add(
      Add(Multiply(FromInteger(x), FromDouble(m[0])), Multiply(FromInteger(y), FromDouble(m[1]))),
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
constexpr int TableDepths = 256;       // w = 1 ... 255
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
  const __m128d fraction = _mm_sub_pd(magnitude, _mm_cvtepi32_pd(_mm_cvttpd_epi32(magnitude)));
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

int32_t ProjectCoordinate(int32_t u, int32_t w) {
  return QuickProject(Projection(), u, w);
}

double NextRotationAngle(double angle) {
#if ZELVANE_USES_X87
  return X87NextRotationAngle(angle);
#else
  return SoftNextRotationAngle(angle);
#endif
}

namespace {

// What every point of one frame shares.
struct FrameSetup {
  int32_t g;  // ShapeA's weight
  const double* rowU;
  const double* rowV;
  double c, s;
  bool quick;   // the matrix is the plain turn QuickTurn handles
  bool direct;  // the show's own 640 x 480 surface, rows back to back
  uint8_t* pixels;
};

// Points first ... end - 1 one by one, exact rotation called in only where the quick turn cannot
// settle the truncation.
void PlotPoints(Surface& surface, const FrameSetup& f, int first, int end) {
  const ProjectionTable& table = Projection();
  uint8_t offSurface = 0;  // where clipped points go, so that no branch waits on clipping
  for (int i = first; i < end; ++i) {
    const ShapePoint& a = ShapeA[i];
    const ShapePoint& b = ShapeB[i];
    // h * b + g * a with h = 255 - g, one multiplication per coordinate.
    const int32_t zb = (255 * b.z + f.g * (a.z - b.z)) / 256;
    const int32_t xb = (255 * b.x + f.g * (a.x - b.x)) / 256;
    const int32_t yb = (255 * b.y + f.g * (a.y - b.y)) / 256;
    // w is zb exactly (0 * x + 0 * y + 1 * z). Nothing at or behind the eye is drawn; such a
    // point goes the whole way at depth 1 and is dropped at the end.
    const bool behind = zb <= 0;
    const int32_t w = behind ? 1 : zb;
    int32_t u, v;
    if (!f.quick || !QuickTurn(f.c, f.s, xb, yb, u, v)) {
      u = ExactRotateRow(f.rowU, xb, yb, w);
      v = ExactRotateRow(f.rowV, xb, yb, w);
    }
    const int32_t sx = QuickProject(table, u, w);
    const int32_t sy = QuickProject(table, v, w);
    const bool inside = !behind && sx > -315 && sx < 315 && sy > -235 && sy < 235;
    const uint8_t index = static_cast<uint8_t>(255 - w);
    if (f.direct) {
      uint8_t* const target = inside ? f.pixels + (sy + 240) * 640 + (sx + 320) : &offSurface;
      *target = index;
    } else if (inside) {
      WritePixel(surface, sy + 240, sx + 320, index);
    }
  }
}

#if ZELVANE_BLOCKS

// |sx| for every depth w = 0 ... 255 and |u| = 0 ... 255, the quick projection's own values;
// depth 0 stands for "at or behind the eye" and gives a magnitude no clip lets through.
struct QuotientTable {
  uint16_t q[256][256];
  QuotientTable() {
    const ProjectionTable& table = Projection();
    for (int a = 0; a < 256; ++a) q[0][a] = 0x7FFF;  // a word compare still says "past the edge"
    for (int w = 1; w < 256; ++w)
      for (int a = 0; a < 256; ++a) q[w][a] = static_cast<uint16_t>(QuickProject(table, a, w));
  }
};

const QuotientTable& Quotients() {
  static const QuotientTable table;
  return table;
}

// Up to BlockPoints points turned four at a time, their quotients looked up one by one, placed
// four at a time and written one by one.
constexpr int BlockPoints = 64;
struct TurnedBlock {
  // Per point: the table entries w * 256 + |u| and w * 256 + |v|, w (0 when at or behind the
  // eye), and the signs of u and v as word pairs of 0 or -1.
  alignas(16) int32_t entryU[BlockPoints], entryV[BlockPoints];
  alignas(16) int32_t depth[BlockPoints];
  alignas(16) int16_t signs[2 * BlockPoints];
  // |sx| and |sy| as word pairs.
  alignas(16) uint16_t quotients[2 * BlockPoints];
  // Where each point goes: its pixel, or the spare byte when clipped.
  alignas(16) uint8_t* target[BlockPoints];
  uint8_t spare;
};

inline __m128i Div256(__m128i sum) {
  // Toward zero: a negative sum gets 255 added first.
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_srli_epi32(_mm_srai_epi32(sum, 31), 24)), 8);
}

// The turn of four points (x and y as two pairs of doubles), as floor(u) and floor(v) in four
// lanes each, and a lane mask of the points whose sums lie within 2^-21 of a whole number.
// u = x c + y s and v = x s + y (-c) as QuickTurn sums them: for |x|, |y| <= 1023 and |c|, |s|
// <= 1 each lies within 2^-41 of the exact sum, as does the unit's. Adding 1.5 * 2^32 rounds a
// sum to a grid of 2^-20 and leaves, in the low word of the double, floor of the rounded sum
// in the top 12 bits (|sum| < 2048) and its grid fraction in the 20 below. A sum whose rounded
// value is not whole lies at least 2^-21 from every whole number, and so does everything within
// 2^-41 of it: the unit's sum truncates alike, to floor + 1 for a negative sum, floor otherwise.
inline void TurnFour(__m128d c, __m128d s, __m128d negC, __m128d xl, __m128d yl, __m128d xh,
                     __m128d yh, __m128i& floorU, __m128i& floorV, __m128i& near) {
  const __m128d grid = _mm_set1_pd(0x1.8p32);
  const __m128d ul = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xl, c), _mm_mul_pd(yl, s)), grid);
  const __m128d uh = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xh, c), _mm_mul_pd(yh, s)), grid);
  const __m128d vl = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xl, s), _mm_mul_pd(yl, negC)), grid);
  const __m128d vh = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xh, s), _mm_mul_pd(yh, negC)), grid);
  const __m128i wordsU = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castpd_ps(ul), _mm_castpd_ps(uh), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i wordsV = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castpd_ps(vl), _mm_castpd_ps(vh), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i zero = _mm_setzero_si128();
  near = _mm_or_si128(_mm_cmpeq_epi32(_mm_slli_epi32(wordsU, 12), zero),
                      _mm_cmpeq_epi32(_mm_slli_epi32(wordsV, 12), zero));
  floorU = _mm_srai_epi32(wordsU, 20);
  floorV = _mm_srai_epi32(wordsV, 20);
}

// Blends and turns points first ... first + count - 1 (count a multiple of 4, at most
// BlockPoints). False when a coordinate lies outside -1024 ... 1023 or a turned point outside
// the table: those blocks go point by point.
bool TurnBlock(const FrameSetup& f, int first, int count, TurnedBlock& out) {
  const __m128i weights = _mm_set1_epi32((f.g << 16) | (255 - f.g));  // (h, g) word pairs
  const __m128i bias = _mm_set1_epi16(1024);
  __m128i range = _mm_setzero_si128(), wide = _mm_setzero_si128();
  const __m128d c = _mm_set1_pd(f.c), s = _mm_set1_pd(f.s), negC = _mm_set1_pd(-f.c);
  bool outside = false;
  for (int k = 0; k < count; k += 4) {
    const __m128i* const pa = reinterpret_cast<const __m128i*>(&ShapeA[first + k]);
    const __m128i* const pb = reinterpret_cast<const __m128i*>(&ShapeB[first + k]);
    // Four points as x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3; every coordinate blends alike.
    const __m128i a0 = _mm_loadu_si128(pa), a1 = _mm_loadu_si128(pa + 1),
                  a2 = _mm_loadu_si128(pa + 2);
    const __m128i b0 = _mm_loadu_si128(pb), b1 = _mm_loadu_si128(pb + 1),
                  b2 = _mm_loadu_si128(pb + 2);
    // Packing keeps a value outside -1024 ... 1023 outside (it saturates), so the range is
    // checked on the words; inside it the words are exact, and h * b + g * a is one
    // multiply-add of word pairs.
    const __m128i a01 = _mm_packs_epi32(a0, a1), b01 = _mm_packs_epi32(b0, b1);
    const __m128i ba2 = _mm_packs_epi32(b2, a2);
    range = _mm_or_si128(
        range, _mm_or_si128(_mm_add_epi16(a01, bias),
                            _mm_or_si128(_mm_add_epi16(b01, bias), _mm_add_epi16(ba2, bias))));
    const __m128i r0 = Div256(_mm_madd_epi16(_mm_unpacklo_epi16(b01, a01), weights));
    const __m128i r1 = Div256(_mm_madd_epi16(_mm_unpackhi_epi16(b01, a01), weights));
    const __m128i r2 =
        Div256(_mm_madd_epi16(_mm_unpacklo_epi16(ba2, _mm_unpackhi_epi64(ba2, ba2)), weights));
    // Apart: x0 x1, y0 y1 z0 z1, x2 x3 y2 y3, z0 z1 z2 z3.
    const __m128i x01 = _mm_shuffle_epi32(r0, _MM_SHUFFLE(2, 1, 3, 0));
    const __m128i yz01 = _mm_unpacklo_epi32(_mm_srli_si128(r0, 4), r1);
    const __m128i xy23 = _mm_unpacklo_epi32(_mm_srli_si128(r1, 8), _mm_srli_si128(r2, 4));
    const __m128i z = _mm_unpackhi_epi64(yz01, _mm_shuffle_epi32(r2, _MM_SHUFFLE(3, 0, 0, 0)));
    const __m128d xl = _mm_cvtepi32_pd(x01), yl = _mm_cvtepi32_pd(yz01);
    const __m128d xh = _mm_cvtepi32_pd(xy23), yh = _mm_cvtepi32_pd(_mm_unpackhi_epi64(xy23, xy23));
    __m128i floorU, floorV, near;
    TurnFour(c, s, negC, xl, yl, xh, yh, floorU, floorV, near);
    // Truncated: |u| = floor ^ sign (floor + 1 = -(~floor) for a negative sum).
    const __m128i signU = _mm_srai_epi32(floorU, 31), signV = _mm_srai_epi32(floorV, 31);
    const __m128i au = _mm_xor_si128(floorU, signU), av = _mm_xor_si128(floorV, signV);
    const __m128i w = _mm_andnot_si128(_mm_srai_epi32(z, 31), z);  // at or behind the eye: 0
    wide = _mm_or_si128(wide, _mm_or_si128(w, _mm_or_si128(au, av)));
    const __m128i row = _mm_slli_epi32(w, 8);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.entryU + k), _mm_add_epi32(row, au));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.entryV + k), _mm_add_epi32(row, av));
    const __m128i signs = _mm_packs_epi32(signU, signV);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.signs + 2 * k),
                    _mm_unpacklo_epi16(signs, _mm_unpackhi_epi64(signs, signs)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.depth + k), w);
    if (_mm_movemask_epi8(near)) {
      // A sum next to a whole number (mostly a point at x = y = 0): as point by point.
      for (int j = k; j < k + 4; ++j) {
        const ShapePoint& pa1 = ShapeA[first + j];
        const ShapePoint& pb1 = ShapeB[first + j];
        const int32_t xb = (255 * pb1.x + f.g * (pa1.x - pb1.x)) / 256;
        const int32_t yb = (255 * pb1.y + f.g * (pa1.y - pb1.y)) / 256;
        const int32_t zb = (255 * pb1.z + f.g * (pa1.z - pb1.z)) / 256;
        const int32_t depth = zb <= 0 ? 1 : zb;
        int32_t u, v;
        if (!QuickTurn(f.c, f.s, xb, yb, u, v)) {
          u = ExactRotateRow(f.rowU, xb, yb, depth);
          v = ExactRotateRow(f.rowV, xb, yb, depth);
        }
        const uint32_t mu = u < 0 ? 0u - static_cast<uint32_t>(u) : static_cast<uint32_t>(u);
        const uint32_t mv = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        if (mu > 255 || mv > 255) outside = true;
        out.entryU[j] = out.depth[j] * 256 + static_cast<int32_t>(mu & 255);
        out.entryV[j] = out.depth[j] * 256 + static_cast<int32_t>(mv & 255);
        out.signs[2 * j] = u < 0 ? -1 : 0;
        out.signs[2 * j + 1] = v < 0 ? -1 : 0;
      }
    }
  }
  const __m128i high = _mm_or_si128(_mm_and_si128(range, _mm_set1_epi16(~0x7FF)),
                                    _mm_and_si128(wide, _mm_set1_epi32(~0xFF)));
  return !outside && _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
}

void PlotBlock(uint8_t* pixels, TurnedBlock& block, int count) {
  const uint16_t* const q = &Quotients().q[0][0];
  for (int k = 0; k < count; ++k) {
    block.quotients[2 * k] = q[block.entryU[k]];
    block.quotients[2 * k + 1] = q[block.entryV[k]];
  }
  // sx = |sx| or its negation, likewise sy; inside when |sx| < 315 and |sy| < 235 (depth 0's
  // quotients never are); the offset is 640 (sy + 240) + sx + 320, one multiply-add of words.
  // Clipped points go to the spare byte, chosen by masks rather than branches: which points
  // are clipped follows no pattern.
  const __m128i limits = _mm_set1_epi32((235 << 16) | 315), rows = _mm_set1_epi32((640 << 16) | 1);
  const __m128i centre = _mm_set1_epi32(240 * 640 + 320), all = _mm_set1_epi32(-1);
  const __m128i start = _mm_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pixels)));
  const __m128i spare =
      _mm_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&block.spare)));
  const __m128i zero = _mm_setzero_si128();
  for (int k = 0; k < count; k += 4) {
    const __m128i magnitude =
        _mm_load_si128(reinterpret_cast<const __m128i*>(block.quotients + 2 * k));
    const __m128i sign = _mm_load_si128(reinterpret_cast<const __m128i*>(block.signs + 2 * k));
    const __m128i screen = _mm_sub_epi16(_mm_xor_si128(magnitude, sign), sign);
    const __m128i inside = _mm_cmpeq_epi32(_mm_cmpgt_epi16(limits, magnitude), all);
    const __m128i offset = _mm_add_epi32(_mm_madd_epi16(screen, rows), centre);
    const __m128i insideLow = _mm_unpacklo_epi32(inside, inside);
    const __m128i insideHigh = _mm_unpackhi_epi32(inside, inside);
    const __m128i low = _mm_add_epi64(_mm_unpacklo_epi32(offset, zero), start);
    const __m128i high = _mm_add_epi64(_mm_unpackhi_epi32(offset, zero), start);
    _mm_store_si128(
        reinterpret_cast<__m128i*>(block.target + k),
        _mm_or_si128(_mm_and_si128(insideLow, low), _mm_andnot_si128(insideLow, spare)));
    _mm_store_si128(
        reinterpret_cast<__m128i*>(block.target + k + 2),
        _mm_or_si128(_mm_and_si128(insideHigh, high), _mm_andnot_si128(insideHigh, spare)));
  }
  // In order: later points over earlier ones.
  for (int k = 0; k < count; ++k) *block.target[k] = static_cast<uint8_t>(255 - block.depth[k]);
}

#endif

}  // namespace

int QuickTurnFour(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                  int32_t v[4]) {
  for (int k = 0; k < 4; ++k)
    if (x[k] < -1023 || x[k] > 1023 || y[k] < -1023 || y[k] > 1023) return 0xF;
#if ZELVANE_BLOCKS
  __m128i floorU, floorV, near;
  TurnFour(_mm_set1_pd(c), _mm_set1_pd(s), _mm_set1_pd(-c), _mm_setr_pd(x[0], x[1]),
           _mm_setr_pd(y[0], y[1]), _mm_setr_pd(x[2], x[3]), _mm_setr_pd(y[2], y[3]), floorU,
           floorV, near);
  const __m128i truncU = _mm_sub_epi32(floorU, _mm_srai_epi32(floorU, 31));
  const __m128i truncV = _mm_sub_epi32(floorV, _mm_srai_epi32(floorV, 31));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), truncU);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), truncV);
  return _mm_movemask_ps(_mm_castsi128_ps(near));
#else
  int unsettled = 0;
  for (int k = 0; k < 4; ++k)
    if (!QuickTurn(c, s, x[k], y[k], u[k], v[k])) unsettled |= 1 << k;
  return unsettled;
#endif
}

void ProjectPoints(Surface& surface) {
  UseExtendedPrecision();
  BuildRotation();
  // Weights and matrix once per frame; per point only integers and doubles, with the unit's
  // own rounding called in only where it could decide the outcome.
  FrameSetup f;
  f.g = MorphWeight(MorphPhase);
  f.rowU = RotationMatrix[0];
  f.rowV = RotationMatrix[1];
  f.c = f.rowU[0];
  f.s = f.rowU[1];
  // The quick turn needs the matrix as BuildRotation makes it, |c|, |s| <= 1 and no z terms.
  f.quick = std::fabs(f.c) <= 1 && std::fabs(f.s) <= 1 && f.rowU[2] == 0 && f.rowV[0] == f.s &&
            f.rowV[1] == -f.c && f.rowV[2] == 0;
  f.direct = surface.bitsPerPixel == 8 && surface.width == 640 && surface.height == 480 &&
             surface.rowBytes == 640;
  f.pixels = surface.pixels.data();
  const int last = static_cast<uint16_t>(LastPoint) < PointCapacity
                       ? static_cast<uint16_t>(LastPoint)
                       : PointCapacity - 1;
  const int end = last + 1;
  int i = 0;
#if ZELVANE_BLOCKS
  if (f.quick && f.direct) {
    TurnedBlock block;
    for (int count; (count = std::min(BlockPoints, (end - i) & ~3)) > 0; i += count) {
      if (TurnBlock(f, i, count, block))
        PlotBlock(f.pixels, block, count);
      else
        PlotPoints(surface, f, i, i + count);
    }
  }
#endif
  PlotPoints(surface, f, i, end);
}
