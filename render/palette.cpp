#include "render/palette.h"

#include "image/surface.h"

uint8_t GreenRampValue(int index) {
  return static_cast<uint8_t>(index <= 128 ? index * 3 / 2 : 192 + (index - 128) / 2);
}

namespace {

struct Ramp {
  uint8_t green[256];
  Ramp() {
    for (int i = 0; i < 256; ++i) green[i] = GreenRampValue(i);
  }
};
const Ramp GreenRamp;

}  // namespace

void ApplyGreenRamp(Surface& surface) {
  // Once per frame for the main image: the values come from a table made once.
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = surface.palette + i * 4;
    entry[0] = 0;
    entry[1] = GreenRamp.green[i];
    entry[2] = 0;
  }
}
