// The block path on AVX2's 32-byte lanes: eight points blended a step (two groups of four, one in
// each 16-byte half, by the very operations of the SSE2 lanes), turned four to a register, their
// quotients looked up in the table of every depth and their pixels placed by 64-bit addresses,
// four to a register. Compiled for AVX2 function by function and called only where the CPU has
// it; the sums are the same products and additions as on SSE2 (no fused multiply-add).
#include <algorithm>
#include <cstdint>

#include "render/block_lanes.h"

#if ZELVANE_AVX2_LANES

#include <immintrin.h>

#include "render/fast_projection.h"
#include "render/screen.h"

#define Lanes __attribute__((target("avx2")))

namespace {

Lanes inline __m256i Div256(__m256i sum) {
  // Toward zero: a negative sum gets 255 added first.
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(_mm256_srai_epi32(sum, 31), 24)),
                           8);
}

// The low words of four doubles, in order.
Lanes inline __m128i LowWords(__m256d sums) {
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(sums), order));
}

// The turn of four points, as the SSE2 lanes' TurnFour (fast_blocks_sse2.cpp, which says why it
// is exact): floor(u) and floor(v) in four lanes each, and a lane mask of the sums within 2^-21
// of a whole number.
Lanes inline void TurnFour(__m256d c, __m256d s, __m256d negC, __m128i x, __m128i y,
                           __m128i& floorU, __m128i& floorV, __m128i& near) {
  const __m256d grid = _mm256_set1_pd(TurnGrid);
  const __m256d dx = _mm256_cvtepi32_pd(x), dy = _mm256_cvtepi32_pd(y);
  const __m128i wordsU =
      LowWords(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, c), _mm256_mul_pd(dy, s)), grid));
  const __m128i wordsV =
      LowWords(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, s), _mm256_mul_pd(dy, negC)), grid));
  const __m128i zero = _mm_setzero_si128();
  near = _mm_or_si128(_mm_cmpeq_epi32(_mm_slli_epi32(wordsU, 12), zero),
                      _mm_cmpeq_epi32(_mm_slli_epi32(wordsV, 12), zero));
  floorU = _mm_srai_epi32(wordsU, 20);
  floorV = _mm_srai_epi32(wordsV, 20);
}

Lanes inline __m256i Join(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// As the SSE2 lanes' TurnBlock, eight points a step (count a multiple of 8).
Lanes bool TurnBlock(const FrameSetup& f, int first, int count, TurnedBlock& out) {
  const __m256i weights = _mm256_set1_epi32((f.g << 16) | (255 - f.g));  // (h, g) word pairs
  const __m256i bias = _mm256_set1_epi16(1024);
  __m256i range = _mm256_setzero_si256(), wide = _mm256_setzero_si256();
  const __m256d c = _mm256_set1_pd(f.c), s = _mm256_set1_pd(f.s), negC = _mm256_set1_pd(-f.c);
  bool outside = false;
  for (int k = 0; k < count; k += 8) {
    // Points k ... k + 3 in the low halves, k + 4 ... k + 7 in the high ones; each half as the
    // SSE2 lanes hold four points: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
    const __m128i* const pa = reinterpret_cast<const __m128i*>(&f.a[first + k]);
    const __m128i* const pb = reinterpret_cast<const __m128i*>(&f.b[first + k]);
    const __m256i a0 = Join(_mm_loadu_si128(pa), _mm_loadu_si128(pa + 3));
    const __m256i a1 = Join(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pa + 4));
    const __m256i a2 = Join(_mm_loadu_si128(pa + 2), _mm_loadu_si128(pa + 5));
    const __m256i b0 = Join(_mm_loadu_si128(pb), _mm_loadu_si128(pb + 3));
    const __m256i b1 = Join(_mm_loadu_si128(pb + 1), _mm_loadu_si128(pb + 4));
    const __m256i b2 = Join(_mm_loadu_si128(pb + 2), _mm_loadu_si128(pb + 5));
    const __m256i a01 = _mm256_packs_epi32(a0, a1), b01 = _mm256_packs_epi32(b0, b1);
    const __m256i ba2 = _mm256_packs_epi32(b2, a2);
    range = _mm256_or_si256(range, _mm256_or_si256(_mm256_add_epi16(a01, bias),
                                                   _mm256_or_si256(_mm256_add_epi16(b01, bias),
                                                                   _mm256_add_epi16(ba2, bias))));
    const __m256i r0 = Div256(_mm256_madd_epi16(_mm256_unpacklo_epi16(b01, a01), weights));
    const __m256i r1 = Div256(_mm256_madd_epi16(_mm256_unpackhi_epi16(b01, a01), weights));
    const __m256i r2 = Div256(
        _mm256_madd_epi16(_mm256_unpacklo_epi16(ba2, _mm256_unpackhi_epi64(ba2, ba2)), weights));
    const __m256i x01 = _mm256_shuffle_epi32(r0, _MM_SHUFFLE(2, 1, 3, 0));
    const __m256i yz01 = _mm256_unpacklo_epi32(_mm256_srli_si256(r0, 4), r1);
    const __m256i xy23 = _mm256_unpacklo_epi32(_mm256_srli_si256(r1, 8), _mm256_srli_si256(r2, 4));
    const __m256i z =
        _mm256_unpackhi_epi64(yz01, _mm256_shuffle_epi32(r2, _MM_SHUFFLE(3, 0, 0, 0)));
    // x0 x1 x2 x3 and y0 y1 y2 y3 in each half: the eight points in order.
    const __m256i x = _mm256_unpacklo_epi64(x01, xy23);
    const __m256i y = _mm256_unpacklo_epi64(yz01, _mm256_unpackhi_epi64(xy23, xy23));
    __m128i floorU0, floorV0, near0, floorU1, floorV1, near1;
    TurnFour(c, s, negC, _mm256_castsi256_si128(x), _mm256_castsi256_si128(y), floorU0, floorV0,
             near0);
    TurnFour(c, s, negC, _mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(y, 1), floorU1,
             floorV1, near1);
    const __m256i floorU = Join(floorU0, floorU1), floorV = Join(floorV0, floorV1);
    // Truncated: |u| = floor ^ sign (floor + 1 = -(~floor) for a negative sum).
    const __m256i signU = _mm256_srai_epi32(floorU, 31), signV = _mm256_srai_epi32(floorV, 31);
    const __m256i au = _mm256_xor_si256(floorU, signU), av = _mm256_xor_si256(floorV, signV);
    const __m256i w = _mm256_andnot_si256(_mm256_srai_epi32(z, 31), z);  // behind the eye: 0
    wide = _mm256_or_si256(wide, _mm256_or_si256(w, _mm256_or_si256(au, av)));
    const __m256i row = _mm256_slli_epi32(w, 8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.entryU + k), _mm256_add_epi32(row, au));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.entryV + k), _mm256_add_epi32(row, av));
    const __m256i signs = _mm256_packs_epi32(signU, signV);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.signs + 2 * k),
                       _mm256_unpacklo_epi16(signs, _mm256_unpackhi_epi64(signs, signs)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.depth + k), w);
    if (_mm_movemask_epi8(_mm_or_si128(near0, near1))) {
      // A sum next to a whole number (mostly a point at x = y = 0): as point by point.
      for (int j = k; j < k + 8; ++j) SettleNear(f, first, j, out, outside);
    }
  }
  const __m256i high = _mm256_or_si256(_mm256_and_si256(range, _mm256_set1_epi16(~0x7FF)),
                                       _mm256_and_si256(wide, _mm256_set1_epi32(~0xFF)));
  return !outside && _mm256_testz_si256(high, high);
}

Lanes void PlotBlock(uint8_t* pixels, TurnedBlock& block, int count) {
  // As the SSE2 lanes' PlotBlock, eight points a step.
  LookUpQuotients(block, count);
  const __m256i limits = _mm256_set1_epi32((ClipY << 16) | ClipX);
  const __m256i rows = _mm256_set1_epi32((ScreenWidth << 16) | 1);
  const __m256i centre = _mm256_set1_epi32(ScreenOffset(0, 0)), all = _mm256_set1_epi32(-1);
  const __m256i start =
      _mm256_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pixels)));
  const __m256i spare =
      _mm256_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&block.spare)));
  for (int k = 0; k < count; k += 8) {
    const __m256i magnitude =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(block.quotients + 2 * k));
    const __m256i sign = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.signs + 2 * k));
    const __m256i screen = _mm256_sub_epi16(_mm256_xor_si256(magnitude, sign), sign);
    const __m256i inside = _mm256_cmpeq_epi32(_mm256_cmpgt_epi16(limits, magnitude), all);
    const __m256i offset = _mm256_add_epi32(_mm256_madd_epi16(screen, rows), centre);
    for (int half = 0; half < 2; ++half) {
      const __m128i o = half ? _mm256_extracti128_si256(offset, 1) : _mm256_castsi256_si128(offset);
      const __m128i m = half ? _mm256_extracti128_si256(inside, 1) : _mm256_castsi256_si128(inside);
      const __m256i address = _mm256_add_epi64(_mm256_cvtepu32_epi64(o), start);
      _mm256_store_si256(reinterpret_cast<__m256i*>(block.target + k + 4 * half),
                         _mm256_blendv_epi8(spare, address, _mm256_cvtepi32_epi64(m)));
    }
  }
  // In order: later points over earlier ones.
  for (int k = 0; k < count; ++k) *block.target[k] = static_cast<uint8_t>(255 - block.depth[k]);
}

}  // namespace

Lanes int TurnFourAvx2(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                       int32_t v[4]) {
  __m128i floorU, floorV, near;
  TurnFour(_mm256_set1_pd(c), _mm256_set1_pd(s), _mm256_set1_pd(-c),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)), floorU, floorV, near);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u),
                   _mm_sub_epi32(floorU, _mm_srai_epi32(floorU, 31)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v),
                   _mm_sub_epi32(floorV, _mm_srai_epi32(floorV, 31)));
  return _mm_movemask_ps(_mm_castsi128_ps(near));
}

Lanes int ProjectBlocksAvx2(Surface& surface, const FrameSetup& f, int end) {
  int i = 0;
  TurnedBlock block;
  for (int count; (count = std::min(BlockPoints, (end - i) & ~7)) > 0; i += count) {
    if (TurnBlock(f, i, count, block))
      PlotBlock(f.pixels, block, count);
    else
      PlotPoints(surface, f, i, i + count);
  }
  return i;
}

#endif
