#include "render/fast_turn.h"

#include <cmath>
#include <initializer_list>

#include "platform/simd.h"

#if ZELVANE_SSE2 && defined(__EMSCRIPTEN__)
#include <wasm_simd128.h>
#endif
#include "render/fpu_x87.h"

namespace {

#if ZELVANE_SSE2
// Two doubles truncated to integers (|v| < 2^31 here). emscripten's _mm_cvttpd_epi32 converts lane
// by lane through lrint; WebAssembly SIMD has the conversion itself (saturating, which no value
// here reaches).
inline __m128i Truncate(__m128d v) {
#ifdef __EMSCRIPTEN__
  return __builtin_bit_cast(__m128i,
                            wasm_i32x4_trunc_sat_f64x2_zero(__builtin_bit_cast(v128_t, v)));
#else
  return _mm_cvttpd_epi32(v);
#endif
}
#endif

}  // namespace

bool FastTurn(double c, double s, int32_t x, int32_t y, int32_t& u, int32_t& v) {
  if (x < -FastTurnLimit || x > FastTurnLimit || y < -FastTurnLimit || y > FastTurnLimit)
    return false;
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
  const __m128d fraction = _mm_sub_pd(magnitude, _mm_cvtepi32_pd(Truncate(magnitude)));
  const __m128d near = _mm_or_pd(_mm_cmplt_pd(fraction, _mm_set1_pd(Margin)),
                                 _mm_cmpgt_pd(fraction, _mm_set1_pd(1 - Margin)));
  if (_mm_movemask_pd(near)) return false;
  const __m128i whole = Truncate(sum);
  u = _mm_cvtsi128_si32(whole);
  v = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  return true;
#elif ZELVANE_USES_X87
  // 32-bit x86 without SSE2, where doubles are the unit's too: its own sums need no margin.
  (void)Margin;
  X87Turn(c, s, x, y, u, v);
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
