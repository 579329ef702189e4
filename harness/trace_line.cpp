/*
 * Formats a frame's checksums as text, hashing the main image here while the background's arrives
 * already computed.
 */
#include "harness/trace_line.h"

#include <cstdio>

#include "harness/checksum.h"

uint32_t PixelCrc(const platform::PalettedImage& image) {
  return Crc32(image.pixels, image.rowBytes * static_cast<size_t>(image.height));
}

std::string TraceLine(long frame, const platform::PalettedImage& main, uint32_t backgroundCrc) {
  // At most 20 characters of frame number, 27 of checksums and the terminator: 48.
  char line[64];
  std::snprintf(line, sizeof line, "%ld %08x %08x %08x", frame, PixelCrc(main), backgroundCrc,
                Crc32(main.palette, 256 * 4));
  return line;
}
