// Screenshots of a screensaver checked against the show: which frame a screenshot shows, found
// among the frames of a headless run of the show in the current folder, and whether the whole
// window image of that frame, as `zelvane-kit frame N` writes it, is on screen at the expected
// place and whole scale with black around it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where the window image (or its top-left part, the show's own picture) should be: its top-left
// pixel on screen, its whole scale, and the area (the screensaver's window) that is black
// around it.
struct Expected {
  int left = 0, top = 0, scale = 1;
  int width = 1024, height = 790;  // of the picture: the window image, or its top-left part
  int areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
};

// Runs the show headless in the current folder and keeps each frame's main image checksum.
class ShowFrames {
 public:
  ShowFrames();
  // The frame whose main image the screen shows at `expected`, or 0 for none.
  long FrameOf(const Screenshot& screen, const Expected& expected) const;
  long Count() const { return count_; }

 private:
  std::map<uint32_t, long> frameOf_;
  long count_ = 0;
};

// The first difference between the screen and `zelvane-kit frame N` (run by `kit` in the
// current folder) at `expected`, inside the picture and in the black around it; empty when
// every pixel is right.
std::string CompareWithKitFrame(const Screenshot& screen, const Expected& expected, long frame,
                                const std::string& kit);

// A binary PPM (P6, 8 bits) as ImageMagick's `import` writes it; false if it is not one.
bool ReadPpm(const std::string& path, Screenshot& screen);
