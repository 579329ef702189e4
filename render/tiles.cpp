#include "render/tiles.h"

#include <algorithm>
#include <cstring>

#include "image/surface.h"
#include "platform/simd.h"
#include "render/screen.h"
#include "runtime/random.h"

// 32-bit x86 builds without SSE2 also compile the fade for SSE2 and take that copy where the CPU
// has it (platform/simd.h): the same bytes, sixteen at a time. Integer code only, so no
// arithmetic changes with the CPU.

void StampTiles(const Surface& tileSheet, Surface& background) {
  for (int tile = 0; tile != 21; ++tile) {
    const uint32_t pick = RandomBelow(100);
    const int targetColumn = static_cast<int>(RandomBelow(39)) * 16;
    const int targetRow = static_cast<int>(RandomBelow(29)) * 16;
    const int sourceRow = pick > 50 ? 0 : 16;
    CopyTile(tileSheet, background, 0, sourceRow, targetColumn, targetRow, 16, 16);
  }
  FadeBackground(background);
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

// Saturating subtraction of steps[0 ... count) from bytes[0 ... count); count is a multiple of 16.
__attribute__((always_inline)) inline void FadeSpan(uint8_t* bytes, const uint8_t* steps,
                                                    size_t count) {
#if ZELVANE_SSE2
  for (size_t p = 0; p < count; p += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + p), _mm_subs_epu8(b, d));
  }
#else
  for (size_t p = 0; p < count; ++p)
    bytes[p] = static_cast<uint8_t>(bytes[p] > steps[p] ? bytes[p] - steps[p] : 0);
#endif
}

// Saturating subtraction of 1 from bytes[0 ... count); count is a multiple of 64.
__attribute__((always_inline)) inline void FadeByOne(uint8_t* bytes, size_t count) {
#if ZELVANE_SSE2
  const __m128i one = _mm_set1_epi8(1);
  for (size_t p = 0; p < count; p += 64) {
    __m128i* v = reinterpret_cast<__m128i*>(bytes + p);
    const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1);
    const __m128i c = _mm_loadu_si128(v + 2), d = _mm_loadu_si128(v + 3);
    _mm_storeu_si128(v, _mm_subs_epu8(a, one));
    _mm_storeu_si128(v + 1, _mm_subs_epu8(b, one));
    _mm_storeu_si128(v + 2, _mm_subs_epu8(c, one));
    _mm_storeu_si128(v + 3, _mm_subs_epu8(d, one));
  }
#else
  for (size_t p = 0; p < count; ++p) bytes[p] = static_cast<uint8_t>(bytes[p] - (bytes[p] != 0));
#endif
}

// A row's run: from its column 1 over the row's end into the next row's columns 0 ... 38.
constexpr int FadeRun = 678;

// What one frame's runs take off the first 64 columns of a row: row 0's own run starts at
// column 1; every later row also gets the end of the run before it over columns 0 ... 38.
struct FadeSteps {
  uint8_t firstRow[64], laterRows[64];
  FadeSteps() {
    for (int c = 0; c < 64; ++c) {
      firstRow[c] = c >= 1 ? 1 : 0;
      laterRows[c] =
          static_cast<uint8_t>((c >= 1 ? 1 : 0) + (c < FadeRun - (ScreenWidth - 1) ? 1 : 0));
    }
  }
};
const FadeSteps Steps;

}  // namespace

namespace {

__attribute__((always_inline)) inline void Fade(Surface& background) {
  // One run of 678 bytes per row from its column 1, over the row end into the next row's first
  // 39 columns: that strip fades twice as fast, and the very first pixel never fades. Taking a
  // step off a byte that stops at 0 twice is taking two off at once, so each byte is visited
  // once with the number of runs that cover it.
  uint8_t* bytes = background.pixels.data();
  const size_t total = background.pixels.size();
  constexpr size_t Width = ScreenWidth, Height = ScreenHeight;
  if (total == Width * Height) {
    for (size_t row = 0; row < Height; ++row) {
      uint8_t* line = bytes + row * Width;
      FadeSpan(line, row == 0 ? Steps.firstRow : Steps.laterRows, 64);
      FadeByOne(line + 64, Width - 64);
    }
    return;
  }
  for (size_t row = 0; row < Height; ++row) {
    const size_t begin = row * Width + 1;
    const size_t end = std::min(begin + FadeRun, total);
    for (size_t p = begin; p < end; ++p)
      if (bytes[p] > 0) --bytes[p];
  }
}

#if ZELVANE_SSE2_AT_RUN_TIME
__attribute__((target("sse2"))) void FadeWithSse2(Surface& background) {
  Fade(background);
}
#endif

}  // namespace

void FadeBackground(Surface& background) {
#if ZELVANE_SSE2_AT_RUN_TIME
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (sse2) return FadeWithSse2(background);
#endif
  Fade(background);
}
