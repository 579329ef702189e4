/*
 * Stores pixels packed at 1, 4 or 8 bits and gives access to them by row and column. SizeSurface
 * sets the dimensions, row length and buffer together, and everything else computes its positions
 * from those fields, so they must not be changed separately. Pixel access is bounds-checked on
 * each call, while CopyPixels and PalettedView work on the whole buffer.
 */
#include "image/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/simd.h"

uint64_t PaddedRowBytes(uint64_t width, uint64_t bitsPerPixel) {
  // Rounds the bits up to whole 32-bit words: 9 pixels at 4 bits are 36 bits, (36 + 31) / 32 = 2
  // words, so 8 bytes.
  return (width * bitsPerPixel + 31) / 32 * 4;
}

void SizeSurface(Surface& surface, int width, int height, int bitsPerPixel) {
  // The old pixels survive this return, so a caller cannot count on a cleared surface after asking
  // for the same size again.
  if (surface.width == width && surface.height == height && surface.bitsPerPixel == bitsPerPixel)
    return;
  surface.width = width;
  surface.height = height;
  surface.bitsPerPixel = bitsPerPixel;
  surface.rowBytes = static_cast<size_t>(
      PaddedRowBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(bitsPerPixel)));
  surface.pixels.assign(surface.rowBytes * static_cast<size_t>(height), 0);
}

void SetPaletteEntry(Surface& surface, int index, uint8_t red, uint8_t green, uint8_t blue) {
  // Entries are stored blue first; the fourth byte is left as it was.
  uint8_t* entry = surface.palette + index * 4;
  entry[0] = blue;
  entry[1] = green;
  entry[2] = red;
}

static bool Inside(const Surface& surface, int row, int column) {
  return row >= 0 && column >= 0 && row < surface.height && column < surface.width;
}

uint32_t ReadPixel(const Surface& surface, int row, int column) {
  if (!Inside(surface, row, column)) return 0;
  const uint8_t* line = SurfaceRow(surface, row);
  switch (surface.bitsPerPixel) {
    case 8:
      return line[column];
    case 4:
      // The left pixel of a pair sits in the high half: column 5 is the low half of byte 2.
      return column % 2 == 0 ? line[column / 2] >> 4 : line[column / 2] & 0x0F;
    case 1:
      // The leftmost pixel is the top bit: column 10 is in byte 1, shifted down by 5.
      return (line[column / 8] >> (7 - column % 8)) & 1;
    default:
      return 0;
  }
}

void WritePixel(Surface& surface, int row, int column, uint32_t value) {
  if (!Inside(surface, row, column)) return;
  uint8_t* line = SurfaceRow(surface, row);
  switch (surface.bitsPerPixel) {
    case 8:
      line[column] = static_cast<uint8_t>(value);
      break;
    case 4: {
      uint8_t& b = line[column / 2];
      // The other half of the byte belongs to the neighbouring pixel and is kept.
      b = column % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4))
                          : static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
      break;
    }
    case 1: {
      uint8_t& b = line[column / 8];
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (column % 8));
      b = (value & 1) ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
      break;
    }
    default:
      break;
  }
}

void CopyPixels(Surface& target, const Surface& source) {
  // Only the byte totals are compared; that width, height and depth agree is up to the caller.
  if (target.pixels.size() != source.pixels.size()) return;
  uint8_t* to = target.pixels.data();
  const uint8_t* from = source.pixels.data();
  size_t size = source.pixels.size();
#if ZELVANE_SSE2
  // A plain vector loop rather than memcpy: some memcpy implementations (rep movsb on some
  // processors) crawl when the target lies a few bytes past the source modulo 4 KiB, and where
  // the two surfaces' pixels lie is up to the allocator.
  for (; size >= 64; size -= 64, from += 64, to += 64) {
    const __m128i* f = reinterpret_cast<const __m128i*>(from);
    __m128i* t = reinterpret_cast<__m128i*>(to);
    const __m128i a = _mm_loadu_si128(f), b = _mm_loadu_si128(f + 1);
    const __m128i c = _mm_loadu_si128(f + 2), d = _mm_loadu_si128(f + 3);
    _mm_storeu_si128(t, a);
    _mm_storeu_si128(t + 1, b);
    _mm_storeu_si128(t + 2, c);
    _mm_storeu_si128(t + 3, d);
  }
#endif
  // The tail of under 64 bytes, or the whole buffer without SSE2; skipped at zero, when an empty
  // vector's pointers may be null.
  if (size) std::memcpy(to, from, size);
}

platform::PalettedImage PalettedView(const Surface& surface) {
  platform::PalettedImage image;
  image.width = surface.width;
  image.height = surface.height;
  image.bitsPerPixel = surface.bitsPerPixel;
  image.rowBytes = surface.rowBytes;
  image.pixels = surface.pixels.data();
  image.palette = surface.palette;
  return image;
}
