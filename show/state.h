// All of the show's state: the process-wide variables its steps share, the two point sets, the
// surfaces and the window. Nothing below show/ keeps any of it; the steps hand it down.
#pragma once

#include <cstdint>

#include "image/surface.h"
#include "platform/platform.h"
#include "render/projection.h"
#include "shapes/shapes.h"

extern double RotationAngle;      // radians, +0.013 per frame
extern uint8_t MorphPhase;        // 0 shows ShapeB, 255 shows ShapeA
extern int32_t PhaseStep;         // +1 or -1
extern uint8_t ShapeChangeCount;  // turns so far
extern int32_t LastPoint;         // highest point index drawn

extern PointSet ShapeA;  // seen at MorphPhase 255
extern PointSet ShapeB;  // seen at MorphPhase 0

extern Surface MainSurface;
extern Surface BackgroundSurface;
extern Surface TileSheet;
extern platform::WindowHandle ShowWindowHandle;
extern platform::Message MessageRecord;

// The program's initial data, as a freshly started process has it.
void ShowInitialData();

// The point cloud as the show's state has it now, for ProjectPoints.
PointCloud ShowCloud();
