// Animated WebP: lossless frames of one size, each a whole picture encoded on its own by libwebp
// (so frames can be encoded on several threads at once and written in order), in WebP's RIFF
// container.
#include <webp/encode.h>

#include <cstring>
#include <new>

#include "pictures/pictures.h"

namespace {

void Put24(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
}

void Put32(uint8_t* at, uint32_t value) {
  Put24(at, value);
  at[3] = static_cast<uint8_t>(value >> 24);
}

// A chunk's header appended to `bytes`; its data of `size` bytes (and a pad byte to an even
// size) follow.
void AddHeader(std::vector<uint8_t>& bytes, const char* type, size_t size) {
  const size_t start = bytes.size();
  bytes.resize(start + 8);
  std::memcpy(bytes.data() + start, type, 4);
  Put32(bytes.data() + start + 4, static_cast<uint32_t>(size));
}

}  // namespace

std::vector<uint8_t> AnimatedWebpStart(int width, int height, uint16_t loops) {
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  // An animation, no alpha, of the canvas's size.
  AddHeader(bytes, "VP8X", 10);
  uint8_t extended[10] = {0x02};
  Put24(extended + 4, static_cast<uint32_t>(width - 1));
  Put24(extended + 7, static_cast<uint32_t>(height - 1));
  bytes.insert(bytes.end(), extended, extended + sizeof extended);
  // A black background, and how often it plays (0: for ever).
  AddHeader(bytes, "ANIM", 6);
  const uint8_t animation[6] = {
      0, 0, 0, 0xFF, static_cast<uint8_t>(loops), static_cast<uint8_t>(loops >> 8)};
  bytes.insert(bytes.end(), animation, animation + sizeof animation);
  return bytes;
}

std::vector<uint8_t> AnimatedWebpSize(uint64_t fileSize) {
  std::vector<uint8_t> bytes(4);
  Put32(bytes.data(), static_cast<uint32_t>(fileSize - 8));
  return bytes;
}

void EncodeAnimatedWebpFrame(int width, int height,
                             const std::function<void(int row, uint32_t* pixels)>& row,
                             std::vector<uint8_t>& encoded) {
  // Lossless at a quick effort (the show's frames are few colours and large runs; quality 50
  // made 26% fewer bytes than 20 in 11% more time), every pixel
  // kept as it is.
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::bad_alloc();
  config.lossless = 1;
  config.method = 0;
  config.quality = 50;
  config.exact = 1;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw std::bad_alloc();
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureAlloc(&picture)) throw std::bad_alloc();
  for (int r = 0; r < height; ++r) {
    uint32_t* pixels = picture.argb + static_cast<size_t>(r) * picture.argb_stride;
    row(r, pixels);
    for (int c = 0; c < width; ++c) pixels[c] |= 0xFF000000u;
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool done = WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  // A still WebP: "RIFF", its size, "WEBP", then the one VP8L chunk, which the frame takes.
  if (done && writer.size > 12) encoded.assign(writer.mem + 12, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!done || encoded.empty()) throw std::bad_alloc();
}

void AnimatedWebpFrame(int width, int height, uint32_t milliseconds,
                       const std::vector<uint8_t>& encoded, std::vector<uint8_t>& bytes) {
  bytes.clear();
  AddHeader(bytes, "ANMF", 16 + encoded.size());
  // At (0, 0), the whole canvas, for the time, not blended with what was there.
  uint8_t frame[16] = {};
  Put24(frame + 6, static_cast<uint32_t>(width - 1));
  Put24(frame + 9, static_cast<uint32_t>(height - 1));
  Put24(frame + 12, milliseconds);
  frame[15] = 0x02;
  bytes.insert(bytes.end(), frame, frame + sizeof frame);
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  if (bytes.size() % 2) bytes.push_back(0);
}
