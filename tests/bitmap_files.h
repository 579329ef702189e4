// Tile sheets built byte by byte, for the tests that hand the show broken or unusual bitmaps.
#pragma once

#include <cstdint>

#include "tests/fixtures.h"

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = (v >> (8 * k)) & 0xFF;
}

// A BMP with a 40-byte header and 256 palette entries (entry i green i), then `data` at offset
// 1078.
inline Bytes InfoBitmap(int32_t width, int32_t height, int bits, int compression,
                        const Bytes& data) {
  Bytes b(1078, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(1078 + data.size()));
  Put32(b, 10, 1078);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bits));
  Put32(b, 30, static_cast<uint32_t>(compression));
  for (int i = 0; i < 256; ++i) b[54 + i * 4 + 1] = static_cast<uint8_t>(i);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A BMP with the 12-byte core header (16-bit sizes) and 256 three-byte palette entries, all 0;
// pixel data follows from the end.
inline Bytes CoreBitmap(uint16_t width, uint16_t height, int bits) {
  Bytes b(26 + 3 * 256, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  Put32(b, 14, 12);
  Put16(b, 18, width);
  Put16(b, 20, height);
  Put16(b, 22, 1);
  Put16(b, 24, static_cast<uint32_t>(bits));
  return b;
}
