// The green palette every displayed surface of the show uses.
#pragma once

#include <cstdint>

struct Surface;

// Palette index i's green: i * 1.5 up to 128, then 192 + (i - 128) / 2.
uint8_t GreenRampValue(int index);
// Blue and red 0, green from the ramp; the reserved bytes stay.
void ApplyGreenRamp(Surface& surface);
