// The block path on SSE2's 16-byte lanes (or WebAssembly SIMD through the SSE2 headers): four
// points blended and turned a step, their quotients looked up from the table of every depth,
// their pixels placed by addresses of the target's width, four or two to a register.
#include <algorithm>
#include <cstdint>

#include "render/block_lanes.h"

#if ZELVANE_SSE2_LANES

#include "render/fast_projection.h"
#include "render/screen.h"

#if ZELVANE_SSE2_AT_RUN_TIME
#define Lanes __attribute__((target("sse2")))
#else
#define Lanes
#endif

namespace {

Lanes inline __m128i Div256(__m128i sum) {
  // Toward zero: a negative sum gets 255 added first.
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_srli_epi32(_mm_srai_epi32(sum, 31), 24)), 8);
}

// The turn of four points (x and y as two pairs of doubles), as floor(u) and floor(v) in four
// lanes each, and a lane mask of the points whose sums lie within 2^-21 of a whole number.
// u = x c + y s and v = x s + y (-c) as FastTurn sums them: for |x|, |y| <= FastTurnLimit and
// |c|, |s| <= 1 each lies within 2^-41 of the exact sum, as does the unit's. Adding 1.5 * 2^32
// rounds a sum to a grid of 2^-20 and leaves, in the low word of the double, floor of the rounded
// sum in the top 12 bits (|sum| < 2048) and its grid fraction in the 20 below. A sum whose rounded
// value is not whole lies at least 2^-21 from every whole number, and so does everything within
// 2^-41 of it: the unit's sum truncates alike, to floor + 1 for a negative sum, floor otherwise.
Lanes inline void TurnFour(__m128d c, __m128d s, __m128d negC, __m128d xl, __m128d yl, __m128d xh,
                           __m128d yh, __m128i& floorU, __m128i& floorV, __m128i& near) {
  const __m128d grid = _mm_set1_pd(TurnGrid);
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
// BlockPoints). False when a coordinate of either set lies outside -1024 ... 1023 (a cheaper
// check on the packed words; blended, such coordinates stay within FastTurnLimit) or a turned
// point outside the table: those blocks go point by point.
Lanes bool TurnBlock(const FrameSetup& f, int first, int count, TurnedBlock& out) {
  const __m128i weights = _mm_set1_epi32((f.g << 16) | (255 - f.g));  // (h, g) word pairs
  const __m128i bias = _mm_set1_epi16(1024);
  __m128i range = _mm_setzero_si128(), wide = _mm_setzero_si128();
  const __m128d c = _mm_set1_pd(f.c), s = _mm_set1_pd(f.s), negC = _mm_set1_pd(-f.c);
  bool outside = false;
  for (int k = 0; k < count; k += 4) {
    const __m128i* const pa = reinterpret_cast<const __m128i*>(&f.a[first + k]);
    const __m128i* const pb = reinterpret_cast<const __m128i*>(&f.b[first + k]);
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
      for (int j = k; j < k + 4; ++j) SettleNear(f, first, j, out, outside);
    }
  }
  const __m128i high = _mm_or_si128(_mm_and_si128(range, _mm_set1_epi16(~0x7FF)),
                                    _mm_and_si128(wide, _mm_set1_epi32(~0xFF)));
  return !outside && _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
}

Lanes void PlotBlock(uint8_t* pixels, TurnedBlock& block, int count) {
  LookUpQuotients(block, count);
  // sx = |sx| or its negation, likewise sy; inside when |sx| < ClipX and |sy| < ClipY (depth 0's
  // quotients never are); the offset (ScreenOffset) is one multiply-add of words.
  // Clipped points go to the spare byte, chosen by masks rather than branches: which points
  // are clipped follows no pattern.
  const __m128i limits = _mm_set1_epi32((ClipY << 16) | ClipX);
  const __m128i rows = _mm_set1_epi32((ScreenWidth << 16) | 1);
  const __m128i centre = _mm_set1_epi32(ScreenOffset(0, 0)), all = _mm_set1_epi32(-1);
#if UINTPTR_MAX == 0xFFFFFFFFu
  // Addresses of 32 bits: four to a register, the offsets added as they are.
  const __m128i start = _mm_set1_epi32(static_cast<int32_t>(reinterpret_cast<uintptr_t>(pixels)));
  const __m128i spare =
      _mm_set1_epi32(static_cast<int32_t>(reinterpret_cast<uintptr_t>(&block.spare)));
#else
  const __m128i start = _mm_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pixels)));
  const __m128i spare =
      _mm_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&block.spare)));
  const __m128i zero = _mm_setzero_si128();
#endif
  for (int k = 0; k < count; k += 4) {
    const __m128i magnitude =
        _mm_load_si128(reinterpret_cast<const __m128i*>(block.quotients + 2 * k));
    const __m128i sign = _mm_load_si128(reinterpret_cast<const __m128i*>(block.signs + 2 * k));
    const __m128i screen = _mm_sub_epi16(_mm_xor_si128(magnitude, sign), sign);
    const __m128i inside = _mm_cmpeq_epi32(_mm_cmpgt_epi16(limits, magnitude), all);
    const __m128i offset = _mm_add_epi32(_mm_madd_epi16(screen, rows), centre);
#if UINTPTR_MAX == 0xFFFFFFFFu
    _mm_store_si128(reinterpret_cast<__m128i*>(block.target + k),
                    _mm_or_si128(_mm_and_si128(inside, _mm_add_epi32(offset, start)),
                                 _mm_andnot_si128(inside, spare)));
#else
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
#endif
  }
  // In order: later points over earlier ones.
  for (int k = 0; k < count; ++k) *block.target[k] = static_cast<uint8_t>(255 - block.depth[k]);
}

}  // namespace

Lanes int TurnFourSse2(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                       int32_t v[4]) {
  __m128i floorU, floorV, near;
  TurnFour(_mm_set1_pd(c), _mm_set1_pd(s), _mm_set1_pd(-c), _mm_setr_pd(x[0], x[1]),
           _mm_setr_pd(y[0], y[1]), _mm_setr_pd(x[2], x[3]), _mm_setr_pd(y[2], y[3]), floorU,
           floorV, near);
  const __m128i truncU = _mm_sub_epi32(floorU, _mm_srai_epi32(floorU, 31));
  const __m128i truncV = _mm_sub_epi32(floorV, _mm_srai_epi32(floorV, 31));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), truncU);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), truncV);
  return _mm_movemask_ps(_mm_castsi128_ps(near));
}

Lanes int ProjectBlocksSse2(Surface& surface, const FrameSetup& f, int end) {
  int i = 0;
  TurnedBlock block;
  for (int count; (count = std::min(BlockPoints, (end - i) & ~3)) > 0; i += count) {
    if (TurnBlock(f, i, count, block))
      PlotBlock(f.pixels, block, count);
    else
      PlotPoints(surface, f, i, i + count);
  }
  return i;
}

#endif
