#include "kit/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  const std::string part = path + ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int savedErrno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::remove(part.c_str());
    error = "cannot write '" + path + "': " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  // filesystem::rename replaces an existing file on every system, unlike the C one on Windows.
  std::error_code failed;
  std::filesystem::rename(part, path, failed);
  if (failed) {
    error = "cannot write '" + path + "': " + failed.message();
    std::remove(part.c_str());
    return false;
  }
  return true;
}

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), p, p + size);
}
}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error) {
  std::vector<uint8_t> encoded;
  if (!stbi_write_png_to_func(AppendBytes, &encoded, width, height, 3, rgb, width * 3)) {
    error = "cannot encode '" + path + "' as PNG";
    return false;
  }
  return WriteFileWhole(path, encoded, error);
}

bool ReadPicture(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                 std::string& error) {
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) {
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
      error = "cannot read '" + path + "': " + std::strerror(errno);
    else {
      std::fclose(probe);
      error =
          "'" + path + "' is not a picture this tool reads (PNG or BMP): " + stbi_failure_reason();
    }
    return false;
  }
  rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return true;
}
