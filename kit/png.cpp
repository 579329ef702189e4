/*
 * Encodes RGB pixels as PNG, BMP, JPEG or TGA and reads PNG and BMP files back as RGB, with stb
 * doing the format work. Writing picks a format, opens an output, lets the encoder push its bytes
 * through a callback, then finishes or abandons the output. The encoder's memory hangs on a
 * per-thread list, so running out of it can be undone and reported as bad_alloc. Reading checks
 * the file kind, the declared size and a BMP's length before the pixels are decoded and laid over
 * white.
 */
#include "kit/png.h"

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "kit/output.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// stb_image_write does not check its allocations. Every one goes through these instead: each
// block is linked into a list of the encoding thread, and a failed one leaves the encoder by
// longjmp (its frames are plain C, with nothing to destroy) and frees the whole list.
struct alignas(16) Block {
  // The header sits just before the bytes handed out. Its size is a multiple of 16, so those bytes
  // are as aligned as the block itself, up to 16.
  Block* previous;
  Block* next;
};
// escape points at a jump buffer in the running Encode call's frame, so it is set only while that
// call runs.
struct Encoding {
  Block* blocks = nullptr;
  std::jmp_buf* escape = nullptr;
};
thread_local Encoding Current;

void Link(Block* block) {
  block->previous = nullptr;
  block->next = Current.blocks;
  if (Current.blocks) Current.blocks->previous = block;
  Current.blocks = block;
}

void Unlink(Block* block) {
  if (block->previous)
    block->previous->next = block->next;
  else
    Current.blocks = block->next;
  if (block->next) block->next->previous = block->previous;
}

[[noreturn]] void OutOfMemory() {
  std::longjmp(*Current.escape, 1);
}

void* CheckedMalloc(size_t size) {
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (!block) OutOfMemory();
  Link(block);
  return block + 1;
}

void* CheckedRealloc(void* pointer, size_t size) {
  if (!pointer) return CheckedMalloc(size);
  Block* block = static_cast<Block*>(pointer) - 1;
  // Taken out first, because realloc may move the block and leave its neighbours pointing at freed
  // memory.
  Unlink(block);
  auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
  if (!moved) {
    // A failed realloc leaves the old block alive; back on the list, it is freed with the rest
    // after the jump.
    Link(block);
    OutOfMemory();
  }
  Link(moved);
  return moved + 1;
}

void CheckedFree(void* pointer) {
  if (!pointer) return;
  Block* block = static_cast<Block*>(pointer) - 1;
  Unlink(block);
  std::free(block);
}

}  // namespace

// These have to be defined before stb_image_write.h is included, or it falls back to plain malloc,
// realloc and free. The decoder keeps its own allocation and reports failure by a null result.
#define STBIW_MALLOC(size) CheckedMalloc(size)
#define STBIW_REALLOC(pointer, size) CheckedRealloc(pointer, size)
#define STBIW_FREE(pointer) CheckedFree(pointer)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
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
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

struct Sink {
  Output* out;
  std::string error;
  bool failed = false;
};

// The encoder's callback cannot return a failure, so the first one is kept in the sink and later
// chunks are dropped. Exceptions stop here because they must not unwind through the encoder's C
// frames; error may then still be empty.
void WriteEncoded(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->failed) return;
  try {
    sink->failed = !WriteOutput(*sink->out, data, static_cast<size_t>(size), sink->error);
  } catch (...) {
    sink->failed = true;
  }
}

// 1 when encoded, 0 when the encoder refused, -1 when memory ran out. `format` as PictureFormat
// names it.
int Encode(Sink& sink, const char* format, const uint8_t* rgb, int width, int height) {
  std::jmp_buf escape;
  Current.blocks = nullptr;
  Current.escape = &escape;
  // setjmp gives 0 on the first pass; OutOfMemory comes back here with 1, and the blocks still on
  // the list are freed.
  if (setjmp(escape)) {
    while (Current.blocks) {
      Block* block = Current.blocks;
      Current.blocks = block->next;
      std::free(block);
    }
    Current.escape = nullptr;
    return -1;
  }
  int encoded = 0;
  if (!std::strcmp(format, "bmp"))
    encoded = stbi_write_bmp_to_func(WriteEncoded, &sink, width, height, 3, rgb);
  else if (!std::strcmp(format, "tga"))
    encoded = stbi_write_tga_to_func(WriteEncoded, &sink, width, height, 3, rgb);
  else if (!std::strcmp(format, "jpg"))
    encoded = stbi_write_jpg_to_func(WriteEncoded, &sink, width, height, 3, rgb, 95);
  else
    encoded = stbi_write_png_to_func(WriteEncoded, &sink, width, height, 3, rgb, width * 3);
  Current.escape = nullptr;
  return encoded ? 1 : 0;
}

// Reads from the last byte down, so the first ends up lowest: 80 02 gives 0x0280, which is 640.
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
    // Sizes are signed here: a negative height marks rows stored top-down. The 64-bit variables
    // let even the lowest 32-bit value be negated below.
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
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12
  // bytes. Two such rows after an offset of 54 end at 78.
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
  // IHDR comes first in a PNG: its type is at byte 12, the width at 16 and the height at 20, most
  // significant byte first.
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
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before the 2
    // and one before the 5, giving 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

namespace {

bool WriteEncodedPicture(const std::string& path, const char* format, const uint8_t* rgb, int width,
                         int height, std::string& error) {
  Output out;
  if (!OpenOutput(path, out, error)) return false;
  Sink sink{&out, {}, false};
  const int encoded = Encode(sink, format, rgb, width, height);
  if (encoded != 1 || sink.failed) {
    // The output is given up before either way out, the exception or the false return.
    AbandonOutput(out);
    // Out of memory is the command's failure as anywhere else.
    if (encoded < 0) throw std::bad_alloc();
    error = sink.failed ? sink.error : "cannot encode '" + path + "'";
    // Empty when the callback caught an exception, which left no reason behind.
    if (error.empty()) error = "cannot write '" + path + "'";
    return false;
  }
  return FinishOutput(out, error);
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error) {
  return WriteEncodedPicture(path, "png", rgb, width, height, error);
}

const char* PictureFormat(const std::string& path) {
  if (path == "-") return "png";
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".png") return "png";
  if (extension == ".bmp") return "bmp";
  if (extension == ".jpg" || extension == ".jpeg") return "jpg";
  if (extension == ".tga") return "tga";
  // A stream (a device, a named pipe, perhaps behind a link, or /dev/stdout) has no extension
  // to go by.
  if (NamesADescriptor(path)) return "png";
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec).type();
  // An ordinary, missing or folder path with an unknown extension falls through to nullptr, which
  // WritePicture turns into an error.
  if (!ec && kind != std::filesystem::file_type::regular &&
      kind != std::filesystem::file_type::directory &&
      kind != std::filesystem::file_type::not_found)
    return "png";
  return nullptr;
}

bool WritePicture(const std::string& path, const uint8_t* rgb, int width, int height,
                  std::string& error) {
  const char* format = PictureFormat(path);
  if (!format) {
    error = "cannot tell the picture format from '" + path + "': use .png, .bmp, .jpg or .tga";
    return false;
  }
  return WriteEncodedPicture(path, format, rgb, width, height, error);
}

// On success the caller owns the returned file and must close it.
std::FILE* OpenRegularInput(const std::string& path, std::string& error) {
#ifdef _WIN32
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || !(info.st_mode & _S_IFREG)) {
    std::fclose(file);
    error = "cannot read '" + path + "': it is not a regular file";
    return nullptr;
  }
  return file;
#else
  // Non-blocking, so that a named pipe cannot stall the open.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  // Asked of the open descriptor, not of the path, so the answer is about the very file that will
  // be read.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    error = "cannot read '" + path +
            "': " + (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    return nullptr;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, "rb");
  if (!file) {
    // The message is built before close, which may change errno. The descriptor is closed by hand,
    // since fdopen takes it over only on success.
    error = "cannot read '" + path + "': " + std::strerror(errno);
    close(descriptor);
  }
  return file;
#endif
}

bool ReadPicture(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                 std::string& error, uint64_t maxPixels) {
  std::FILE* file = OpenRegularInput(path, error);
  if (!file) return false;
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  uint64_t declaredWidth = 0, declaredHeight = 0;
  // Two 32-bit sizes multiply without overflow in 64 bits. This refuses a huge picture before the
  // decoder sees the file.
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
  // Checked again with the decoder's own figures, which also covers files whose header gave no
  // size above.
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (pixels > maxPixels) {
    error = "'" + path + "' is " + Count(static_cast<uint64_t>(width)) + " x " +
            Count(static_cast<uint64_t>(height)) + " pixels, more than the " + Count(maxPixels) +
            " allowed (see --max-pixels)";
    return false;
  }
  // A BMP whose headers promise more bytes than the file holds is refused before decoding. A 0
  // from BmpPixelEnd skips the check.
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
  // Asking for 4 channels gives every picture an alpha byte, 255 where the file has none.
  unsigned char* decoded = stbi_load_from_file(file, &width, &height, &channels, 4);
  if (!decoded) {
    const std::string reason = stbi_failure_reason();
    error = reason == "outofmem"
                ? "cannot read '" + path + "': out of memory"
                : "'" + path + "' is not a picture this tool reads (PNG or BMP): " + reason;
    return false;
  }
  // Frees the pixels even when the resize below throws.
  struct Freer {
    unsigned char* pixels;
    ~Freer() { stbi_image_free(pixels); }
  } freer{decoded};
  // Over a white ground: a transparent pixel is light, whatever colour it stores.
  const size_t count = static_cast<size_t>(width) * height;
  rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const unsigned alpha = decoded[i * 4 + 3];
    // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127,
    // and alpha 0 gives 255.
    for (int c = 0; c < 3; ++c)
      rgb[i * 3 + c] =
          static_cast<uint8_t>((decoded[i * 4 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
  return true;
}
