#include <cstring>

#include "render/projection.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/show.h"
#include "show/state.h"

void AdvancePhase() {
  // Wraps modulo 256, so a step of -1 adds 255: 255 + 255 = 510 gives 254.
  MorphPhase = static_cast<uint8_t>(MorphPhase + static_cast<uint8_t>(PhaseStep));
  if (MorphPhase == 255) {
    PhaseStep = -1;
    NextShape();
  }
  if (MorphPhase == 0) {
    PhaseStep = 1;
    NextShape();
  }
}

void NextShape() {
  ShapeChangeCount = static_cast<uint8_t>(ShapeChangeCount + 1);
  switch (ShapeChangeCount) {
    case 1:
      LoadShape(ShapeB, "kreis.frm");
      break;
    case 2:
      LoadShape(ShapeA, "c64.frm");
      break;
    case 3:
      LoadShape(ShapeB, "kreis2.frm");
      break;
    case 4:
      LoadShape(ShapeA, "mirevan.frm");
      break;
    case 5:
      FillRandomCloud(ShapeB);
      break;
    case 6:
      FillRandomCloud(ShapeA);
      break;
    default:
      break;
  }
}

long ShapeAloneFrame(const char* name) {
  // The morph goes from end to end in 255 frames: frame 1 shows ShapeB (1.frm) alone, frame 256
  // ShapeA (quorl.frm), and each shape loaded at a turn (NextShape) stands alone at the next.
  constexpr const char* Order[] = {"1.frm",   "quorl.frm",  "kreis.frm",
                                   "c64.frm", "kreis2.frm", "mirevan.frm"};
  for (int i = 0; i < 6; ++i)
    if (!std::strcmp(name, Order[i])) return 1 + 255L * i;
  return 0;
}

void FlightStage() {
  if (ShapeChangeCount < 6) return;
  AdvanceFlight(ShapeA);
  AdvanceFlight(ShapeB);
  // The sixth turn ends frame 1530 (6 * 255); 400 steps of 10 from 4000 then reach 0 on frame
  // 1930, which is ShowFrameCount.
  LastPoint -= 10;
  if (LastPoint <= 0) ShowClosingPicture();
}

static void FillRectangle(Surface& surface, int left, int top, int right, int bottom,
                          uint8_t index) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) WritePixel(surface, r, c, index);
}

void ShowClosingPicture() {
  SetPaletteEntry(MainSurface, 0, 255, 0, 0);
  SetPaletteEntry(MainSurface, 1, 255, 255, 255);
  FillRectangle(MainSurface, 0, 0, 639, 479, 0);
  FillRectangle(MainSurface, 270, 80, 370, 399, 1);
  FillRectangle(MainSurface, 120, 190, 519, 289, 1);
  platform::BeginPresent(ShowWindowHandle);
  platform::PresentSurface(PalettedView(MainSurface), 0, 0);
  platform::EndPresent(ShowWindowHandle);
  // The only wait: take and throw away messages, as long as the machine needs for it.
  for (int i = 0; i < 100001; ++i) platform::TakeMessage(MessageRecord);
  throw ProgramEnd{0};
}

bool ClosingPictureShown() {
  return LastPoint <= 0;
}
