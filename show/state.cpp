#include "show/state.h"

double RotationAngle = 0;
uint8_t MorphPhase = 0;
int32_t PhaseStep = 1;
uint8_t ShapeChangeCount = 0;
int32_t LastPoint = 4000;

Surface MainSurface;
Surface BackgroundSurface;
Surface TileSheet;
platform::WindowHandle ShowWindow = nullptr;
platform::Message MessageRecord;

// The program's initial data, as a freshly started process has it.
void ShowInitialData() {
  RotationAngle = 0;
  MorphPhase = 0;
  PhaseStep = 1;
  ShapeChangeCount = 0;
  LastPoint = 4000;
  MainSurface = Surface{};
  BackgroundSurface = Surface{};
  TileSheet = Surface{};
  ShowWindow = nullptr;
  MessageRecord = platform::Message{};
}
