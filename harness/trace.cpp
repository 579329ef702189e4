/*
 * Turns each frame of a run into one line of checksums. The background callback runs first in a
 * frame and stores its checksum; the shown callback joins it to the main image's at the frame's
 * end.
 */
#include "harness/trace.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "harness/checksum.h"

uint32_t PixelCrc(const platform::PalettedImage& image) {
  // Whole rows are summed, with any padding bytes up to rowBytes.
  return Crc32(image.pixels, image.rowBytes * static_cast<size_t>(image.height));
}

std::string TraceLine(long frame, const platform::PalettedImage& main, uint32_t backgroundCrc) {
  // At most 48 bytes are used: 20 for a 64-bit number, 27 for three spaced checksums, and the
  // final zero.
  char line[64];
  std::snprintf(line, sizeof line, "%ld %08x %08x %08x", frame, PixelCrc(main), backgroundCrc,
                Crc32(main.palette, 256 * 4));
  return line;
}

namespace harness {

FrameObserver TraceObserver(std::function<bool(const std::string& line)> line) {
  // The observer is copied around; the background's checksum stays with every copy.
  auto background = std::make_shared<uint32_t>(0);
  FrameObserver observer;
  observer.background = [background](long, const platform::PalettedImage& image) {
    *background = PixelCrc(image);
  };
  observer.shown = [background, line = std::move(line)](const FrameShown& frame) {
    return line(TraceLine(frame.number, frame.main, *background));
  };
  return observer;
}

}  // namespace harness
