#include "render/tiles.h"

#include <algorithm>
#include <cstring>

#include "image/surface.h"
#include "platform/simd.h"
#if ZELVANE_AVX2_AT_RUN_TIME
#include <immintrin.h>
#endif
#include "render/fast_blocks.h"
#include "render/screen.h"
#include "runtime/random.h"

// The fade goes sixteen bytes at a time where there is SSE2 (or WebAssembly SIMD), 32 on AVX2,
// on the lanes the block path chose (render/fast_blocks.h); 32-bit x86 builds without SSE2 also
// compile it for SSE2 and take that copy where the CPU has it (platform/simd.h). Integer code
// only, so no byte changes with the CPU.

void StampTiles(const Surface& tileSheet, Surface& background) {
  DrawTiles(tileSheet, background);
  FadeBackground(background);
}

void DrawTiles(const Surface& tileSheet, Surface& background) {
  for (int tile = 0; tile != 21; ++tile) {
    const uint32_t pick = RandomBelow(100);
    const int targetColumn = static_cast<int>(RandomBelow(39)) * 16;
    const int targetRow = static_cast<int>(RandomBelow(29)) * 16;
    const int sourceRow = pick > 50 ? 0 : 16;
    CopyTile(tileSheet, background, 0, sourceRow, targetColumn, targetRow, 16, 16);
  }
}

void CopyTile(const Surface& source, Surface& target, int sourceColumn, int sourceRow,
              int targetColumn, int targetRow, int height, int width) {
  // Two 8-bit surfaces and a block inside both: whole rows at once. The column-by-column order
  // only shows when a surface is copied onto itself, which takes the pixel-wise way.
  if (width > 0 && height > 0 && &source != &target && source.bitsPerPixel == 8 &&
      target.bitsPerPixel == 8 && sourceColumn >= 0 && sourceRow >= 0 && targetColumn >= 0 &&
      targetRow >= 0 && width <= source.width - sourceColumn &&
      height <= source.height - sourceRow && width <= target.width - targetColumn &&
      height <= target.height - targetRow) {
    const uint8_t* from = SurfaceRow(source, sourceRow) + sourceColumn;
    uint8_t* to = SurfaceRow(target, targetRow) + targetColumn;
    for (int j = 0; j < height; ++j, from += source.rowBytes, to += target.rowBytes) {
      if (width == 16)
        std::memcpy(to, from, 16);  // the show's tiles: one fixed-size move, no call
      else
        std::memcpy(to, from, static_cast<size_t>(width));
    }
    return;
  }
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j)
      WritePixel(target, targetRow + j, targetColumn + i,
                 ReadPixel(source, sourceRow + j, sourceColumn + i));
}

namespace {

// Saturating subtraction of steps[0 ... count) from bytes[0 ... count), the result also written
// to copy[0 ... count) unless it is null; count is a multiple of 16.
__attribute__((always_inline)) inline void FadeSpan(uint8_t* bytes, const uint8_t* steps,
                                                    size_t count, uint8_t* copy) {
#if ZELVANE_SSE2
  for (size_t p = 0; p < count; p += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + p));
    const __m128i faded = _mm_subs_epu8(b, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + p), faded);
    if (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + p), faded);
  }
#else
  for (size_t p = 0; p < count; ++p) {
    bytes[p] = static_cast<uint8_t>(bytes[p] > steps[p] ? bytes[p] - steps[p] : 0);
    if (copy) copy[p] = bytes[p];
  }
#endif
}

// Saturating subtraction of 1 from bytes[0 ... count), also written to copy unless it is null;
// count is a multiple of 64.
__attribute__((always_inline)) inline void FadeByOne(uint8_t* bytes, size_t count, uint8_t* copy) {
#if ZELVANE_SSE2
  const __m128i one = _mm_set1_epi8(1);
  for (size_t p = 0; p < count; p += 64) {
    __m128i* v = reinterpret_cast<__m128i*>(bytes + p);
    const __m128i a = _mm_subs_epu8(_mm_loadu_si128(v), one);
    const __m128i b = _mm_subs_epu8(_mm_loadu_si128(v + 1), one);
    const __m128i c = _mm_subs_epu8(_mm_loadu_si128(v + 2), one);
    const __m128i d = _mm_subs_epu8(_mm_loadu_si128(v + 3), one);
    _mm_storeu_si128(v, a);
    _mm_storeu_si128(v + 1, b);
    _mm_storeu_si128(v + 2, c);
    _mm_storeu_si128(v + 3, d);
    if (copy) {
      __m128i* t = reinterpret_cast<__m128i*>(copy + p);
      _mm_storeu_si128(t, a);
      _mm_storeu_si128(t + 1, b);
      _mm_storeu_si128(t + 2, c);
      _mm_storeu_si128(t + 3, d);
    }
  }
#else
  for (size_t p = 0; p < count; ++p) {
    bytes[p] = static_cast<uint8_t>(bytes[p] - (bytes[p] != 0));
    if (copy) copy[p] = bytes[p];
  }
#endif
}

// A row's run: from its column 1 over the row's end into the next row's columns 0 ... 38.
constexpr int FadeRun = 678;

// What one frame's runs take off the first 64 columns of a row: row 0's own run starts at
// column 1; every later row also gets the end of the run before it over columns 0 ... 38.
struct FadeSteps {
  alignas(32) uint8_t firstRow[64];
  alignas(32) uint8_t laterRows[64];
  FadeSteps() {
    for (int c = 0; c < 64; ++c) {
      firstRow[c] = c >= 1 ? 1 : 0;
      laterRows[c] =
          static_cast<uint8_t>((c >= 1 ? 1 : 0) + (c < FadeRun - (ScreenWidth - 1) ? 1 : 0));
    }
  }
};
const FadeSteps Steps;

constexpr size_t FadeWidth = ScreenWidth, FadeHeight = ScreenHeight;

// Whether the fast fades apply: the show's own 640 x 480 bytes (and a copy of that size).
bool ShowSized(const Surface& background) {
  return background.pixels.size() == FadeWidth * FadeHeight;
}

// One run of 678 bytes per row from its column 1, over the row end into the next row's first
// 39 columns: that strip fades twice as fast, and the very first pixel never fades. Taking a
// step off a byte that stops at 0 twice is taking two off at once, so each byte is visited
// once with the number of runs that cover it. The show's size only (ShowSized).
__attribute__((always_inline)) inline void FadeRowsOnce(uint8_t* bytes, uint8_t* copy) {
  for (size_t row = 0; row < FadeHeight; ++row) {
    uint8_t* line = bytes + row * FadeWidth;
    uint8_t* copied = copy ? copy + row * FadeWidth : nullptr;
    FadeSpan(line, row == 0 ? Steps.firstRow : Steps.laterRows, 64, copied);
    FadeByOne(line + 64, FadeWidth - 64, copied ? copied + 64 : nullptr);
  }
}

// The loops made twice, with and without the copy, rather than asking for it every step.
__attribute__((always_inline)) inline void FadeRows(uint8_t* bytes, uint8_t* copy) {
  if (copy)
    FadeRowsOnce(bytes, copy);
  else
    FadeRowsOnce(bytes, nullptr);
}

// Any other size: the runs byte by byte.
void FadeAnySize(Surface& background) {
  uint8_t* bytes = background.pixels.data();
  const size_t total = background.pixels.size();
  for (size_t row = 0; row < FadeHeight; ++row) {
    const size_t begin = row * FadeWidth + 1;
    const size_t end = std::min(begin + FadeRun, total);
    for (size_t p = begin; p < end; ++p)
      if (bytes[p] > 0) --bytes[p];
  }
}

#if ZELVANE_SSE2_AT_RUN_TIME
__attribute__((target("sse2"))) void FadeRowsSse2(uint8_t* bytes, uint8_t* copy) {
  FadeRows(bytes, copy);
}
#endif

#if ZELVANE_AVX2_AT_RUN_TIME
// The same on 32-byte lanes.
#define Avx2 __attribute__((target("avx2")))
Avx2 __attribute__((always_inline)) inline void FadeRowsAvx2Once(uint8_t* bytes, uint8_t* copy) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i first[2] = {
      _mm256_load_si256(reinterpret_cast<const __m256i*>(Steps.firstRow)),
      _mm256_load_si256(reinterpret_cast<const __m256i*>(Steps.firstRow + 32))};
  const __m256i later[2] = {
      _mm256_load_si256(reinterpret_cast<const __m256i*>(Steps.laterRows)),
      _mm256_load_si256(reinterpret_cast<const __m256i*>(Steps.laterRows + 32))};
  for (size_t row = 0; row < FadeHeight; ++row) {
    __m256i* v = reinterpret_cast<__m256i*>(bytes + row * FadeWidth);
    __m256i* t = copy ? reinterpret_cast<__m256i*>(copy + row * FadeWidth) : nullptr;
    const __m256i* steps = row == 0 ? first : later;
    for (size_t k = 0; k < FadeWidth / 32; k += 2) {
      const __m256i a = _mm256_subs_epu8(_mm256_loadu_si256(v + k), k == 0 ? steps[0] : one);
      const __m256i b = _mm256_subs_epu8(_mm256_loadu_si256(v + k + 1), k == 0 ? steps[1] : one);
      _mm256_storeu_si256(v + k, a);
      _mm256_storeu_si256(v + k + 1, b);
      if (t) {
        _mm256_storeu_si256(t + k, a);
        _mm256_storeu_si256(t + k + 1, b);
      }
    }
  }
}
Avx2 void FadeRowsAvx2(uint8_t* bytes, uint8_t* copy) {
  if (copy)
    FadeRowsAvx2Once(bytes, copy);
  else
    FadeRowsAvx2Once(bytes, nullptr);
}
#undef Avx2
#endif

// The fade on the lanes the block path uses (BlockLanes), the copy written beside it when given.
void FadeShowSized(uint8_t* bytes, uint8_t* copy) {
  [[maybe_unused]] const BlockLanes lanes = ChosenBlockLanes();
#if ZELVANE_AVX2_AT_RUN_TIME
  if (lanes == BlockLanes::Avx2) return FadeRowsAvx2(bytes, copy);
#endif
#if ZELVANE_SSE2_AT_RUN_TIME
  if (lanes == BlockLanes::Sse2) return FadeRowsSse2(bytes, copy);
#endif
  FadeRows(bytes, copy);
}

}  // namespace

void FadeBackground(Surface& background) {
  if (!ShowSized(background)) return FadeAnySize(background);
  FadeShowSized(background.pixels.data(), nullptr);
}

void FadeAndCopyBackground(Surface& background, Surface& copy) {
  if (!ShowSized(background) || copy.pixels.size() != background.pixels.size()) {
    FadeBackground(background);
    CopyPixels(copy, background);
    return;
  }
  FadeShowSized(background.pixels.data(), copy.pixels.data());
}
