// The program's icon from one of the show's own frames: a square around the point cloud in the
// main image of a picture `zelvane-kit frame` wrote, made smaller for each size asked for.
//   make-icon FRAME.png OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE/apps/zelvane.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/pictures.h"

namespace {

// The cloud's square in the 640 x 480 main image at the picture's top left; the cloud turns
// about the image's middle, (320, 240).
constexpr int Left = 128, Top = 48, Side = 384;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make-icon FRAME.png OUT_DIR SIZE...\n");
    return 2;
  }
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPicture(argv[1], rgb, width, height, error) || width < Left + Side ||
      height < Top + Side) {
    std::fprintf(stderr, "make-icon: %s\n", error.empty() ? "picture too small" : error.c_str());
    return 1;
  }
  for (int a = 3; a < argc; ++a) {
    const int size = std::atoi(argv[a]);
    if (size < 1 || size > Side) return 2;
    std::vector<uint8_t> icon(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Each icon pixel covers a box of the square: the box's mean keeps the tiles' texture,
        // its brightest pixel keeps the cloud's single points from fading away when small.
        const int x0 = Left + x * Side / size, x1 = Left + (x + 1) * Side / size;
        const int y0 = Top + y * Side / size, y1 = Top + (y + 1) * Side / size;
        for (int c = 0; c < 3; ++c) {
          long sum = 0;
          int brightest = 0;
          for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) {
              const int value = rgb[(static_cast<size_t>(sy) * width + sx) * 3 + c];
              sum += value;
              brightest = std::max(brightest, value);
            }
          const long mean = sum / ((x1 - x0) * (y1 - y0));
          icon[(static_cast<size_t>(y) * size + x) * 3 + c] =
              static_cast<uint8_t>(std::max<long>(mean, brightest * 3 / 4));
        }
      }
    const std::filesystem::path folder = std::filesystem::path(argv[2]) /
                                         (std::to_string(size) + "x" + std::to_string(size)) /
                                         "apps";
    std::filesystem::create_directories(folder);
    if (!WritePng((folder / "zelvane.png").string(), icon.data(), size, size, error)) {
      std::fprintf(stderr, "make-icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
