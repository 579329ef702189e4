/*
 * Formats one trace line from a frame number, zlib CRC-32s of an image's pixels and palette, and a
 * background checksum computed beforehand.
 */
#include "kit/trace_line.h"

#include <zlib.h>

#include <cstdio>

namespace {

uint32_t Crc(const uint8_t* bytes, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

}  // namespace

uint32_t PixelCrc(const platform::PalettedImage& image) {
  return Crc(image.pixels, image.rowBytes * static_cast<size_t>(image.height));
}

std::string TraceLine(long frame, const platform::PalettedImage& main, uint32_t backgroundCrc) {
  // A 64-bit number takes at most 20 characters and the three checksums 27, so the line fits.
  char line[64];
  std::snprintf(line, sizeof line, "%ld %08x %08x %08x", frame, PixelCrc(main), backgroundCrc,
                Crc(main.palette, 256 * 4));
  return line;
}
