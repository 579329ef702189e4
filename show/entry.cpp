/*
 * Drives the show from start-up to the exit code. SetupShow must follow ShowInitialData, and the
 * loop then takes at most one message per frame, so a taken quit message still gets one last frame
 * before the loop ends. The other ends arrive as exceptions: the closing picture throws ProgramEnd
 * up through RunFrame, while a RuntimeError or a failed allocation shows a report and yields 1.
 */
#include <new>

#include "render/palette.h"
#include "render/projection.h"
#include "render/tiles.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/show.h"
#include "show/state.h"

int RunShowProgram() {
  try {
    RuntimeStartup();
    ShowInitialData();
    SetupShow();
    while (MessageRecord.message != platform::MessageQuit) {
      if (platform::TakeMessage(MessageRecord)) platform::DispatchTakenMessage(MessageRecord);
      RunFrame();
    }
    return 0;
  } catch (const ProgramEnd& end) {
    return end.code;
  } catch (const RuntimeError& error) {
    platform::ShowErrorReport(ErrorReportText(error).c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    platform::ShowErrorReport(ErrorReportText(OutOfMemoryError()).c_str());
    return 1;
  }
}

// The state it starts from is ShowInitialData's.
void SetupShow() {
  ShowWindowHandle = platform::CreateShowWindow("Zelvane", 0, 0, ShowWindowWidth, ShowWindowHeight);
  platform::SetWindowProcedure(ShowWindowHandle, ShowWindowProc);
  // LoadShape(ShapeB) below overwrites all 4001 points, so only the 3 * 4001 = 12003 random draws
  // outlast this fill.
  FillRandomCloud(ShapeB);
  LoadShape(ShapeA, "quorl.frm");
  LoadShape(ShapeB, "1.frm");
  SizeSurface(MainSurface, 640, 480, 8);
  ApplyGreenRamp(MainSurface);
  SizeSurface(BackgroundSurface, 640, 480, 8);
  ApplyGreenRamp(BackgroundSurface);
  LoadBitmapFile(TileSheet, "01.bmp");
}

void RunFrame() {
  platform::BeginPresent(ShowWindowHandle);
  // Three copies cover what the main image at (0, 0) leaves free of the 1024 x 790 window: 640 +
  // 640 and 480 + 480 reach past both edges.
  platform::PresentSurface(PalettedView(BackgroundSurface), 640, 0);
  platform::PresentSurface(PalettedView(BackgroundSurface), 640, 480);
  platform::PresentSurface(PalettedView(BackgroundSurface), 0, 480);
  platform::EndPresent(ShowWindowHandle);
  RotationAngle = NextRotationAngle(RotationAngle);
  // The tiles, the fade and the copy into the main image (CopyBackground), the last two in one
  // pass.
  DrawTiles(TileSheet, BackgroundSurface);
  FadeAndCopyBackground(BackgroundSurface, MainSurface);
  ApplyGreenRamp(MainSurface);
  // The points go into the main image after the copy, so they stay out of the background and leave
  // no trail there.
  ProjectPoints(MainSurface, ShowCloud());
  FlightStage();
  platform::BeginPresent(ShowWindowHandle);
  platform::PresentSurface(PalettedView(MainSurface), 0, 0);
  platform::EndPresent(ShowWindowHandle);
  AdvancePhase();
}

void CopyBackground() {
  CopyPixels(MainSurface, BackgroundSurface);
  ApplyGreenRamp(MainSurface);
}

intptr_t ShowWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
  switch (message) {
    case platform::MessageDestroy:
      platform::ExitProcessNow(0);
    case platform::MessagePaint:
    case platform::MessageEraseBackground:
      // Never validated: the frame loop paints the whole window every frame anyway.
      return 0;
    default:
      return platform::DefaultProcedure(window, message, wParam, lParam);
  }
}
