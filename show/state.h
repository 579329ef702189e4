// Show state shared by the show's steps, and the surfaces and window they work on.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/surface.h"

extern double RotationAngle;      // radians, +0.013 per frame
extern uint8_t MorphPhase;        // 0 shows ShapeB, 255 shows ShapeA
extern int32_t PhaseStep;         // +1 or -1
extern uint8_t ShapeChangeCount;  // turns so far
extern int32_t LastPoint;         // highest point index drawn

extern Surface MainSurface;
extern Surface BackgroundSurface;
extern Surface TileSheet;
extern platform::WindowHandle ShowWindow;
extern platform::Message MessageRecord;
