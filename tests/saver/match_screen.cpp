// match-screen: whether a screenshot shows the show where a screensaver should draw it.
//   match-screen SHOT.ppm KIT LEFT TOP SCALE AREA_LEFT AREA_TOP AREA_WIDTH AREA_HEIGHT
//                [WIDTH HEIGHT]
// run in the show's folder: the frame whose window image (or its top-left WIDTH x HEIGHT, the
// show's picture alone at 640 480) is at (LEFT, TOP), enlarged SCALE times, is found among the
// show's frames and compared pixel for pixel with `KIT frame N`; the rest of the area must be
// black. Prints "frame N" and exits 0, or the difference and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/saver/screen_match.h"

int main(int argc, char** argv) {
  if (argc != 10 && argc != 12) {
    std::fprintf(stderr,
                 "usage: match-screen SHOT.ppm KIT LEFT TOP SCALE AREA_LEFT AREA_TOP "
                 "AREA_WIDTH AREA_HEIGHT [WIDTH HEIGHT]\n");
    return 2;
  }
  Screenshot screen;
  if (!ReadPpm(argv[1], screen)) {
    std::printf("%s is not a PPM picture\n", argv[1]);
    return 1;
  }
  Expected at;
  at.left = std::atoi(argv[3]);
  at.top = std::atoi(argv[4]);
  at.scale = std::atoi(argv[5]);
  at.areaLeft = std::atoi(argv[6]);
  at.areaTop = std::atoi(argv[7]);
  at.areaWidth = std::atoi(argv[8]);
  at.areaHeight = std::atoi(argv[9]);
  if (argc == 12) {
    at.width = std::atoi(argv[10]);
    at.height = std::atoi(argv[11]);
  }
  const ShowFrames frames;
  const long frame = frames.FrameOf(screen, at);
  if (frame == 0) {
    std::printf("no frame of the show at (%d, %d) scaled %d times\n", at.left, at.top, at.scale);
    return 1;
  }
  const std::string difference = CompareWithKitFrame(screen, at, frame, argv[2]);
  std::printf("%s\n",
              difference.empty() ? ("frame " + std::to_string(frame)).c_str() : difference.c_str());
  return difference.empty() ? 0 : 1;
}
