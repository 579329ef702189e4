/*
 * Defines the show's shared variables, resets them for a fresh run and bundles the cloud's inputs
 * for projection.
 */
#include "show/state.h"

double RotationAngle = 0;
uint8_t MorphPhase = 0;
int32_t PhaseStep = 1;
uint8_t ShapeChangeCount = 0;
int32_t LastPoint = 4000;

PointSet ShapeA;
PointSet ShapeB;

Surface MainSurface;
Surface BackgroundSurface;
Surface TileSheet;
platform::WindowHandle ShowWindowHandle = nullptr;
platform::Message MessageRecord;

// Leaves ShapeA and ShapeB as they were; SetupShow fills both before the first frame, and other
// callers must do the same.
void ShowInitialData() {
  RotationAngle = 0;
  MorphPhase = 0;
  PhaseStep = 1;
  ShapeChangeCount = 0;
  LastPoint = 4000;
  MainSurface = Surface{};
  BackgroundSurface = Surface{};
  TileSheet = Surface{};
  ShowWindowHandle = nullptr;
  MessageRecord = platform::Message{};
}

PointCloud ShowCloud() {
  return PointCloud{ShapeA, ShapeB, MorphPhase, LastPoint, RotationAngle};
}
