// Reading pictures (PNG, BMP) with stb_image, each checked against its declared size first.
#include <zlib.h>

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
#define STB_HEADER <stb_image.h>
#include "pictures/stb_quiet.h"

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

uint32_t Big(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The bytes of filtered rows a PNG's header says its image data inflates to; 0 when it says
// nothing a decoder could use.
uint64_t PngRowBytes(const uint8_t* header) {
  const uint64_t width = Big(header), height = Big(header + 4);
  const unsigned depth = header[8], colour = header[9], interlace = header[12];
  const unsigned channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
  const uint64_t bits = uint64_t{channels} * depth;
  auto rows = [&](uint64_t w, uint64_t h) { return w && h ? h * (1 + (w * bits + 7) / 8) : 0; };
  if (!interlace) return rows(width, height);
  // Adam7: seven passes, each a smaller picture of its own.
  const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t w =
        width > uint64_t(start[p][0]) ? (width - start[p][0] + step[p][0] - 1) / step[p][0] : 0;
    const uint64_t h =
        height > uint64_t(start[p][1]) ? (height - start[p][1] + step[p][1] - 1) / step[p][1] : 0;
    total += rows(w, h);
  }
  return total;
}

std::string Count(uint64_t n) {
  std::string digits = std::to_string(n), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// What is wrong with a PNG before any decoder reads it, or "" for nothing: a chunk declaring
// more bytes than the file holds (stb would allocate them all first), or image data inflating
// to more than the rows its header declares need (stb would inflate it all). The data is
// inflated into a small scratch buffer and stopped one buffer past the need, so a few bytes that
// inflate to gigabytes cost no more work or memory than the declared picture would. A file that
// is no PNG, or whose data is broken otherwise, is left to the decoder to refuse.
std::string PngProblem(std::FILE* file, uint64_t width, uint64_t height) {
  struct Rewind {
    std::FILE* file;
    ~Rewind() { std::rewind(file); }
  } rewind{file};
  uint8_t head[8];
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fseek(file, 0, SEEK_END) != 0) return "";
  const long end = std::ftell(file);
  std::rewind(file);
  if (end < 0 || std::fread(head, 1, 8, file) != 8 || std::memcmp(head, signature, 8) != 0)
    return "";
  const uint64_t size = static_cast<uint64_t>(end);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "";
  struct Ender {
    z_stream* stream;
    ~Ender() { inflateEnd(stream); }
  } ender{&stream};
  uint8_t chunk[8], in[16384], out[65536];
  uint64_t needed = 0, inflated = 0, at = 8;
  bool ended = false;
  while (std::fread(chunk, 1, 8, file) == 8) {
    uint64_t length = Big(chunk);
    if (at + 12 + length > size)
      return "is cut short: a chunk declares " + Count(length) + " bytes, the file holds " +
             Count(size > at + 8 ? size - at - 8 : 0) + " after it";
    at += 12 + length;
    if (!std::memcmp(chunk + 4, "IEND", 4)) break;
    if (!std::memcmp(chunk + 4, "IHDR", 4) && length == 13 && needed == 0) {
      uint8_t header[13];
      if (std::fread(header, 1, 13, file) != 13) return "";
      needed = PngRowBytes(header);
      length = 0;
    } else if (!std::memcmp(chunk + 4, "IDAT", 4)) {
      while (length > 0 && !ended) {
        const size_t take = length < sizeof in ? static_cast<size_t>(length) : sizeof in;
        if (std::fread(in, 1, take, file) != take) return "";
        length -= take;
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(take);
        while (stream.avail_in > 0) {
          stream.next_out = out;
          stream.avail_out = sizeof out;
          const int status = inflate(&stream, Z_NO_FLUSH);
          inflated += sizeof out - stream.avail_out;
          if (inflated > needed)
            return "is broken: its image data inflates to more than the " + Count(needed) +
                   " bytes its " + Count(width) + " x " + Count(height) + " pixels need";
          if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) {
            ended = true;
            break;
          }
          if (status == Z_BUF_ERROR && stream.avail_out == sizeof out) break;
        }
      }
    }
    // The rest of the chunk and its CRC (no chunk is longer than 2^31 - 1 bytes).
    if (length > 0x7FFFFFFF || std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0)
      return "";
  }
  return "";
}

// stb's reason in a line of its own: it names an unknown chunk by its four raw bytes, which may be
// control characters or a zero that ends the text early.
std::string DecoderReason() {
  const char* raw = stbi_failure_reason();
  std::string reason = raw ? raw : "";
  for (char& c : reason)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return reason.size() < 4 ? std::string("it cannot be decoded") : reason;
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
    error = "'" + path + "' is not a picture this tool reads (PNG or BMP): " + DecoderReason();
    return false;
  }
  // stb gives a top-down BMP's height as the header has it: negative.
  if (height < 0) height = -height;
  if (width < 0) width = -width;
  if (width == 0 || height == 0) {
    error = "'" + path + "' is not a picture this tool reads (PNG or BMP): it has no pixels";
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
  if (const std::string problem =
          PngProblem(file, static_cast<uint64_t>(width), static_cast<uint64_t>(height));
      !problem.empty()) {
    error = "'" + path + "' " + problem;
    return false;
  }
  unsigned char* decoded = stbi_load_from_file(file, &width, &height, &channels, 4);
  if (!decoded) {
    const std::string reason = DecoderReason();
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
