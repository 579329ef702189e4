// The trace: one line per frame, "<frame> <main> <background> <palette>", the frame number from 1
// and three CRC-32s (zlib's): of the main image's pixel bytes as presented at the end of the
// frame, of the background's pixel bytes as presented at its start, and of the main image's
// 1,024 palette bytes. zelvane-kit trace prints it, the page and the tests compare with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "harness/harness.h"
#include "platform/platform.h"

uint32_t PixelCrc(const platform::PalettedImage& image);
std::string TraceLine(long frame, const platform::PalettedImage& main, uint32_t backgroundCrc);

namespace harness {

// An observer that hands each frame's trace line to `line` as the frame ends; false from `line`
// ends the run. Set `wants` on it to trace some frames only.
FrameObserver TraceObserver(std::function<bool(const std::string& line)> line);

}  // namespace harness
