// Animated PNG (APNG): 8-bit RGB frames of one size, each a whole picture, deflated on its own by
// libdeflate (so frames can be deflated on several threads at once and written in order).
#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

#include "pictures/deflate_buffers.h"
#include "pictures/pictures.h"

namespace {

void Put32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

// One chunk appended to `bytes`: `prefix` (fdAT's sequence number) and `data` are its data.
void AddChunk(std::vector<uint8_t>& bytes, const char* type, const uint8_t* prefix,
              size_t prefixSize, const uint8_t* data, size_t size) {
  const size_t start = bytes.size();
  bytes.resize(start + 8 + prefixSize + size + 4);
  uint8_t* at = bytes.data() + start;
  Put32(at, static_cast<uint32_t>(prefixSize + size));
  std::memcpy(at + 4, type, 4);
  if (prefixSize) std::memcpy(at + 8, prefix, prefixSize);
  if (size) std::memcpy(at + 8 + prefixSize, data, size);
  Put32(at + 8 + prefixSize + size, libdeflate_crc32(0, at + 4, 4 + prefixSize + size));
}

}  // namespace

std::vector<uint8_t> AnimatedPngStart(int width, int height, uint32_t frames, uint32_t plays) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> bytes(Signature, Signature + sizeof Signature);
  // 8 bits, RGB, deflate, PNG's filters, not interlaced.
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
  Put32(header, static_cast<uint32_t>(width));
  Put32(header + 4, static_cast<uint32_t>(height));
  AddChunk(bytes, "IHDR", nullptr, 0, header, sizeof header);
  uint8_t control[8];
  Put32(control, frames);
  Put32(control + 4, plays);
  AddChunk(bytes, "acTL", nullptr, 0, control, sizeof control);
  return bytes;
}

std::vector<uint8_t> AnimatedPngFrameCount(uint32_t frames, uint32_t plays) {
  std::vector<uint8_t> bytes;
  uint8_t control[8];
  Put32(control, frames);
  Put32(control + 4, plays);
  AddChunk(bytes, "acTL", nullptr, 0, control, sizeof control);
  return bytes;
}

void DeflateAnimatedPngFrame(int width, int height,
                             const std::function<void(int row, uint8_t* rgb)>& row,
                             std::vector<uint8_t>& deflated) {
  const PooledDeflate kept;
  // Filter none, or "up" (all zeros) for a row that repeats the one above.
  const size_t rowBytes = static_cast<size_t>(width) * 3 + 1;
  const size_t size = rowBytes * static_cast<size_t>(height);
  if (kept->rows.size() < size) kept->rows.resize(size);
  const uint8_t* above = nullptr;
  for (int r = 0; r < height; ++r) {
    uint8_t* at = kept->rows.data() + rowBytes * static_cast<size_t>(r);
    row(r, at + 1);
    if (above && std::memcmp(at + 1, above + 1, rowBytes - 1) == 0) {
      std::memset(at, 0, rowBytes);
      at[0] = 2;
    } else {
      at[0] = 0;
      above = at;
    }
  }
  deflated.resize(libdeflate_zlib_compress_bound(kept->compressor, size));
  const size_t packed = libdeflate_zlib_compress(kept->compressor, kept->rows.data(), size,
                                                 deflated.data(), deflated.size());
  if (packed == 0) throw std::bad_alloc();
  deflated.resize(packed);
}

void AnimatedPngFrame(uint32_t index, uint32_t& sequence, int width, int height,
                      uint16_t delayNumerator, uint16_t delayDenominator,
                      const std::vector<uint8_t>& deflated, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // The whole picture, shown for the delay, replacing what was there.
  uint8_t control[26] = {};
  Put32(control, sequence++);
  Put32(control + 4, static_cast<uint32_t>(width));
  Put32(control + 8, static_cast<uint32_t>(height));
  Put16(control + 20, delayNumerator);
  Put16(control + 22, delayDenominator);
  AddChunk(bytes, "fcTL", nullptr, 0, control, sizeof control);
  if (index == 0) {
    AddChunk(bytes, "IDAT", nullptr, 0, deflated.data(), deflated.size());
  } else {
    uint8_t number[4];
    Put32(number, sequence++);
    AddChunk(bytes, "fdAT", number, sizeof number, deflated.data(), deflated.size());
  }
}

std::vector<uint8_t> AnimatedPngEnd() {
  std::vector<uint8_t> bytes;
  AddChunk(bytes, "IEND", nullptr, 0, nullptr, 0);
  return bytes;
}
