/*
 * Finds which frame of the show a screenshot holds, then checks the screenshot against that frame
 * pixel by pixel. Building ShowFrames runs the show once and maps the checksum of each main image
 * to its frame number. FrameOf shrinks the screenshot back to the show's own size and looks its
 * checksum up; CompareWithKitFrame takes the number found, has the kit draw that frame and
 * compares the whole area. Pixels are compared as 0x00RRGGBB, the form ReadPpm produces.
 */
#include "tests/saver/screen_match.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/checksum.h"
#include "harness/harness.h"
#include "pictures/pictures.h"
#include "platform/paletted.h"
#include "show/show.h"

namespace {

constexpr int MainWidth = 640, MainHeight = 480, WindowWidth = 1024, WindowHeight = 790;

uint32_t Crc(const std::vector<uint32_t>& pixels) {
  return Crc32(pixels.data(), pixels.size() * sizeof(uint32_t));
}

}  // namespace

ShowFrames::ShowFrames() {
  std::vector<uint32_t> main(static_cast<size_t>(MainWidth) * MainHeight);
  harness::FrameObserver seen;
  // The lambda draws each frame into the same buffer, held by reference, so main must outlive the
  // run.
  seen.shown = [&](const harness::FrameShown& frame) {
    platform::DrawPaletted(frame.main, 0, 0, main.data(), MainWidth, MainHeight);
    // The first number of a picture shown twice (none is) is kept.
    frameOf_.emplace(Crc(main), frame.number);
    count_ = frame.number;
    return true;
  };
  harness::RunShow({}, seen);
}

long ShowFrames::FrameOf(const Screenshot& screen, const Expected& at) const {
  if (at.left < 0 || at.top < 0 || at.left + MainWidth * at.scale > screen.width ||
      at.top + MainHeight * at.scale > screen.height)
    return 0;
  std::vector<uint32_t> main(static_cast<size_t>(MainWidth) * MainHeight);
  // The top-left pixel stands for its whole scale x scale block; a flaw elsewhere in a block is
  // left for CompareWithKitFrame to find. The mask clears the top byte, which the checksum would
  // otherwise take in.
  for (int r = 0; r < MainHeight; ++r)
    for (int c = 0; c < MainWidth; ++c)
      main[static_cast<size_t>(r) * MainWidth + c] =
          screen.At(at.left + c * at.scale, at.top + r * at.scale) & 0xFFFFFFu;
  const auto found = frameOf_.find(Crc(main));
  return found == frameOf_.end() ? 0 : found->second;
}

std::string CompareWithKitFrame(const Screenshot& screen, const Expected& at, long frame,
                                const std::string& kit) {
  const std::string file = "expected-frame.png";
  const std::string command = kit + " frame " + std::to_string(frame) + " " + file;
  if (std::system(command.c_str()) != 0) return "'" + command + "' failed";
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPicture(file, rgb, width, height, error)) return error;
  std::remove(file.c_str());
  if (width != WindowWidth || height != WindowHeight)
    return "the kit's frame is " + std::to_string(width) + " x " + std::to_string(height);
  if (at.areaLeft < 0 || at.areaTop < 0 || at.areaLeft + at.areaWidth > screen.width ||
      at.areaTop + at.areaHeight > screen.height)
    return "the window lies outside the screenshot";
  long wrong = 0;
  std::ostringstream first;
  for (int y = at.areaTop; y < at.areaTop + at.areaHeight; ++y)
    for (int x = at.areaLeft; x < at.areaLeft + at.areaWidth; ++x) {
      const int c = x - at.left, r = y - at.top;
      uint32_t want = 0;
      // Outside the picture want stays 0, black. The signs are tested before dividing, as -1 / 2
      // is 0 and would pass for column 0. At scale 2 and left 256, x = 261 gives c = 5 and column
      // 2.
      if (c >= 0 && r >= 0 && c < at.width * at.scale && r < at.height * at.scale) {
        const uint8_t* p =
            &rgb[(static_cast<size_t>(r / at.scale) * WindowWidth + c / at.scale) * 3];
        want = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
      }
      const uint32_t seen = screen.At(x, y) & 0xFFFFFFu;
      // The count goes up only on a mismatch, so every one is counted but only the first is
      // described.
      if (seen != want && wrong++ == 0)
        first << "at (" << x << ", " << y << ") 0x" << std::hex << seen << ", not 0x" << want;
    }
  if (wrong == 0) return "";
  return std::to_string(wrong) + " pixels differ from frame " + std::to_string(frame) + " scaled " +
         std::to_string(at.scale) + " times at (" + std::to_string(at.left) + ", " +
         std::to_string(at.top) + "), the first " + first.str();
}

bool ReadPpm(const std::string& path, Screenshot& screen) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> screen.width >> screen.height >> maximum;
  if (!in || magic != "P6" || maximum != 255 || screen.width <= 0 || screen.height <= 0)
    return false;
  // Just one whitespace byte parts the header from the pixels; skipping more could eat pixel bytes
  // that look like blanks.
  in.get();
  std::vector<uint8_t> bytes(static_cast<size_t>(screen.width) * screen.height * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return false;
  screen.pixels.resize(static_cast<size_t>(screen.width) * screen.height);
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 |
                       static_cast<uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return true;
}
