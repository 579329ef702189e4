#include "render/fpu_software.h"

#include <cmath>
#include <cstring>
#include <utility>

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
