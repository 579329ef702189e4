// The kit's pictures: PNG, BMP, TGA and JPEG written for its outputs, and the PNG and BMP pictures
// `shape from-image` reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Encodes 8-bit RGB pixels (3 bytes each, rows top-down) as a PNG file, written through
// an Output (files/output.h). Running out of memory throws std::bad_alloc (nothing is left
// behind), never a crash.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error);

// A picture of at most 256 colours, handed over a row at a time.
struct PalettedPicture {
  int width = 0, height = 0;
  const uint8_t* palette = nullptr;  // `colours` entries of R, G, B
  int colours = 0;
  // Fills `indices` (width bytes) with row `row`, rows asked for top-down.
  std::function<void(int row, uint8_t* indices)> row;
};
// Encodes it as a paletted PNG file (colour type 3), written as WritePng writes.
bool WritePalettedPng(const std::string& path, const PalettedPicture& picture, std::string& error);

// Animated PNG (APNG): 8-bit RGB frames of one size, each a whole picture deflated on its own, so
// that frames can be deflated on several threads at once and written in order. The file is
// AnimatedPngStart's bytes, each frame's AnimatedPngFrame bytes in order, and AnimatedPngEnd's.
// The start: signature, header and the animation's control chunk (acTL) for `frames` frames
// played `plays` times (0: for ever), which AnimatedPngFrameCount's bytes replace at
// AnimatedPngCountAt when fewer frames come.
std::vector<uint8_t> AnimatedPngStart(int width, int height, uint32_t frames, uint32_t plays);
std::vector<uint8_t> AnimatedPngFrameCount(uint32_t frames, uint32_t plays);
constexpr size_t AnimatedPngCountAt = 8 + 25;
// A frame's rows, filled by `row` (width * 3 bytes of R, G, B each), deflated (any thread).
// Running out of memory throws std::bad_alloc.
void DeflateAnimatedPngFrame(int width, int height,
                             const std::function<void(int row, uint8_t* rgb)>& row,
                             std::vector<uint8_t>& deflated);
// Frame `index`'s chunks (from 0), shown delayNumerator / delayDenominator seconds; `sequence`
// numbers the chunks (from 0 in the first frame).
void AnimatedPngFrame(uint32_t index, uint32_t& sequence, int width, int height,
                      uint16_t delayNumerator, uint16_t delayDenominator,
                      const std::vector<uint8_t>& deflated, std::vector<uint8_t>& bytes);
std::vector<uint8_t> AnimatedPngEnd();

#ifdef ZELVANE_WEBP
// Animated WebP: lossless frames of one size, each a whole picture encoded on its own by libwebp,
// in WebP's container: AnimatedWebpStart's bytes, each frame's AnimatedWebpFrame bytes in order,
// and then AnimatedWebpSize's bytes for the file's size in place of its bytes 4 to 7.
std::vector<uint8_t> AnimatedWebpStart(int width, int height, uint16_t loops);
std::vector<uint8_t> AnimatedWebpSize(uint64_t fileSize);
constexpr size_t AnimatedWebpSizeAt = 4;
// A frame's pixels, filled by `row` (width pixels of 0x00RRGGBB), encoded (any thread). Running
// out of memory throws std::bad_alloc.
void EncodeAnimatedWebpFrame(int width, int height,
                             const std::function<void(int row, uint32_t* pixels)>& row,
                             std::vector<uint8_t>& encoded);
// A frame's chunk, shown `milliseconds`.
void AnimatedWebpFrame(int width, int height, uint32_t milliseconds,
                       const std::vector<uint8_t>& encoded, std::vector<uint8_t>& bytes);
#endif

// Pictures larger than this many pixels are refused before they are decoded (a 4,096 x 4,096
// logo fits); `shape from-image --max-pixels` raises it.
constexpr uint64_t DefaultPicturePixels = uint64_t{4096} * 4096;

// The picture format a file name's extension names, of those the kit writes: "png", "bmp", "jpg"
// (.jpg or .jpeg) or "tga", in any case; "png" for "-" (standard output) and for an existing
// device or named pipe of another name (/dev/stdout); null for any other.
const char* PictureFormat(const std::string& path);
// The line for a path whose picture format PictureFormat cannot tell.
std::string PictureFormatMessage(const std::string& path);

// Encodes 8-bit RGB pixels as the format PictureFormat names for `path` (JPEG at quality 95),
// written as WritePng writes. A path of no such format fails.
bool WritePicture(const std::string& path, const uint8_t* rgb, int width, int height,
                  std::string& error);

// The picture in a PNG or BMP file as 8-bit RGB, rows top-down, laid over a white ground where
// it is transparent. Only regular files are read (a
// named pipe or a device is refused), pictures of more than `maxPixels` pixels are refused by
// their declared size, and a BMP whose pixels the file does not hold completely is an error.
bool ReadPicture(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                 std::string& error, uint64_t maxPixels = DefaultPicturePixels);
