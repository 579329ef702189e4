// Reading pictures (PNG, BMP) with stb_image, each checked against its declared size first.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/input.h"
#include "pictures/pictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

uint32_t Little(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The bytes a BMP's uncompressed pixels need, from its headers; 0 when it does not say.
uint64_t BmpPixelEnd(std::FILE* file) {
  uint8_t header[34] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::rewind(file);
  if (got < 26 || header[0] != 'B' || header[1] != 'M') return 0;
  const uint32_t offset = Little(header + 10, 4), infoSize = Little(header + 14, 4);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (infoSize == 12) {
    width = Little(header + 18, 2), height = Little(header + 20, 2);
    bits = Little(header + 24, 2);
  } else if (got >= 34) {
    width = static_cast<int32_t>(Little(header + 18, 4));
    height = static_cast<int32_t>(Little(header + 22, 4));
    bits = Little(header + 28, 2), compression = Little(header + 30, 4);
  } else {
    return 0;
  }
  // Run-length pictures have no fixed size; the decoder refuses them anyway.
  if (compression != 0 && compression != 3 && compression != 6) return 0;
  if (width < 0) width = -width;
  if (height < 0) height = -height;
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  return offset + stride * static_cast<uint64_t>(height);
}

// The size a PNG or BMP declares in its header, before any decoder looks at it; false when the
// header says none.
bool DeclaredSize(std::FILE* file, uint64_t& width, uint64_t& height) {
  uint8_t header[26] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::rewind(file);
  const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 24 && std::memcmp(header, png, 8) == 0 && std::memcmp(header + 12, "IHDR", 4) == 0) {
    auto big = [&](int at) {
      return uint64_t{header[at]} << 24 | uint64_t{header[at + 1]} << 16 |
             uint64_t{header[at + 2]} << 8 | header[at + 3];
    };
    width = big(16), height = big(20);
    return true;
  }
  if (got >= 26 && header[0] == 'B' && header[1] == 'M') {
    if (Little(header + 14, 4) == 12) {
      width = Little(header + 18, 2), height = Little(header + 20, 2);
    } else {
      const int64_t w = static_cast<int32_t>(Little(header + 18, 4));
      const int64_t h = static_cast<int32_t>(Little(header + 22, 4));
      width = static_cast<uint64_t>(w < 0 ? -w : w), height = static_cast<uint64_t>(h < 0 ? -h : h);
    }
    return true;
  }
  return false;
}

std::string Count(uint64_t n) {
  std::string digits = std::to_string(n), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

bool ReadPicture(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                 std::string& error, uint64_t maxPixels) {
  std::FILE* file = OpenRegularInput(path, error);
  if (!file) return false;
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  uint64_t declaredWidth = 0, declaredHeight = 0;
  if (DeclaredSize(file, declaredWidth, declaredHeight) &&
      declaredWidth * declaredHeight > maxPixels) {
    error = "'" + path + "' is " + Count(declaredWidth) + " x " + Count(declaredHeight) +
            " pixels, more than the " + Count(maxPixels) + " allowed (see --max-pixels)";
    return false;
  }
  int channels = 0;
  if (!stbi_info_from_file(file, &width, &height, &channels)) {
    error =
        "'" + path + "' is not a picture this tool reads (PNG or BMP): " + stbi_failure_reason();
    return false;
  }
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (pixels > maxPixels) {
    error = "'" + path + "' is " + Count(static_cast<uint64_t>(width)) + " x " +
            Count(static_cast<uint64_t>(height)) + " pixels, more than the " + Count(maxPixels) +
            " allowed (see --max-pixels)";
    return false;
  }
  if (const uint64_t needed = BmpPixelEnd(file)) {
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::rewind(file);
    if (size >= 0 && static_cast<uint64_t>(size) < needed) {
      error = "'" + path + "' is cut short: its pixels need " + Count(needed) +
              " bytes, the file has " + Count(static_cast<uint64_t>(size));
      return false;
    }
  }
  unsigned char* decoded = stbi_load_from_file(file, &width, &height, &channels, 4);
  if (!decoded) {
    const std::string reason = stbi_failure_reason();
    error = reason == "outofmem"
                ? "cannot read '" + path + "': out of memory"
                : "'" + path + "' is not a picture this tool reads (PNG or BMP): " + reason;
    return false;
  }
  struct Freer {
    unsigned char* pixels;
    ~Freer() { stbi_image_free(pixels); }
  } freer{decoded};
  // Over a white ground: a transparent pixel is light, whatever colour it stores.
  const size_t count = static_cast<size_t>(width) * height;
  rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const unsigned alpha = decoded[i * 4 + 3];
    for (int c = 0; c < 3; ++c)
      rgb[i * 3 + c] =
          static_cast<uint8_t>((decoded[i * 4 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
  return true;
}
