#include "kit/window_image.h"

#include <cstring>
#include <new>

#include "kit/show_files.h"
#include "platform/headless.h"
#include "platform/paletted.h"
#include "runtime/runtime.h"
#include "show/show.h"

int RunShowPresentations(
    const char* command, const std::function<bool(long number)>& wanted,
    const std::function<void()>& begin,
    const std::function<void(const platform::PalettedImage& picture, int x, int y)>& draw,
    const std::function<bool(long number, bool closing)>& shown) {
  long frame = 0;
  headless::SetBeginPresentHook(begin);
  // The window keeps whatever was last drawn on it; the three background copies and the main
  // image cover it completely, so frames nobody wants need not be drawn at all.
  headless::SetPresentHook([&](const platform::PalettedImage& picture, int x, int y) {
    // Background copies belong to the frame whose main image comes next.
    const bool main = x == 0 && y == 0;
    if (!wanted(frame + 1)) {
      if (main) ++frame;
      return;
    }
    draw(picture, x, y);
    if (!main) return;
    ++frame;
    bool more;
    try {
      more = shown(frame, ClosingPictureShown());
    } catch (const std::bad_alloc&) {
      throw KitOutOfMemory{};
    }
    if (!more) throw ProgramEnd{0};
  });
  const int code = RunShowForKit(command);
  headless::SetPresentHook(nullptr);
  headless::SetBeginPresentHook(nullptr);
  return code;
}

int RunShowImages(const char* command, bool mosaic, const std::function<bool(long number)>& wanted,
                  const std::function<bool(const ShownFrame& frame)>& shown) {
  WindowImage image;
  image.width = mosaic ? MosaicWidth : WindowWidth;
  image.height = mosaic ? MosaicHeight : WindowHeight;
  // Allocated before the show runs, so its failure is the kit's (a std::bad_alloc to the caller).
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  platform::PalettedGroup group;
  return RunShowPresentations(
      command, wanted,
      [&] { platform::BeginPalettedGroup(group, image.pixels.data(), image.width, image.height); },
      [&](const platform::PalettedImage& picture, int x, int y) {
        platform::DrawPalettedInGroup(group, picture, x, y);
      },
      [&](long number, bool closing) {
        return shown(ShownFrame{number, closing, image});
      });
}

void ScaledRgb(const WindowImage& image, int scale, std::vector<uint8_t>& rgb) {
  const size_t outWidth = static_cast<size_t>(image.width) * scale;
  rgb.resize(outWidth * image.height * scale * 3);
  uint8_t* out = rgb.data();
  for (int r = 0; r < image.height; ++r) {
    const uint32_t* line = image.pixels.data() + static_cast<size_t>(r) * image.width;
    uint8_t* first = out;
    for (int c = 0; c < image.width; ++c) {
      const uint8_t red = line[c] >> 16 & 0xFF, green = line[c] >> 8 & 0xFF, blue = line[c] & 0xFF;
      for (int k = 0; k < scale; ++k) {
        *out++ = red;
        *out++ = green;
        *out++ = blue;
      }
    }
    for (int k = 1; k < scale; ++k, out += outWidth * 3) std::memcpy(out, first, outWidth * 3);
  }
}
