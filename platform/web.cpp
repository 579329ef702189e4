// The show's window in a web page. Presentations are composed into a 1,024 x 790 image for the
// page's canvas, and after each frame the page says whether the show goes on at once, later
// (pacing, pause, a turn of the browser's event loop) or ends: ending is the window's quit
// message, so the show stops after its frame as it does when a desktop window is closed.
// The page's side of these calls is web/page.js.
#include "platform/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/paletted.h"

// Asks the page before a frame's first presentation whether to draw that frame: a frame nobody
// sees need not be drawn, as the next drawn frame covers the whole window again.
EM_JS(int, PageWantsFrame, (int frame), { return Module.zelvaneWantsFrame(frame); });
// After a frame's main image: the page shows it if drawn, then wakes the show with 0 to go on or
// 1 to end it. Meanwhile the show is suspended (Asyncify), unless the page answers at once.
EM_JS(int, PageFrameShown, (int frame, int drawn), {
  return Asyncify.handleSleep(function(wakeUp) { Module.zelvaneFrameShown(frame, drawn, wakeUp); });
});
EM_JS(void, PageShowReport, (const char* text), { Module.zelvaneReport(UTF8ToString(text)); });

namespace {

std::vector<uint32_t> Composed(web::WindowWidth* web::WindowHeight);  // 0x00RRGGBB
std::vector<uint32_t> Rgba(web::WindowWidth* web::WindowHeight);      // bytes R, G, B, 255

web::PresentHook Hook = nullptr;
platform::WindowProcedure Procedure = nullptr;
int WindowToken = 0;

int Frame = 0;            // main images presented in this run
bool FrameOpen = false;   // the next frame has presented something
bool Drawing = false;     // that frame is drawn
bool MainShown = false;   // its main image is in the open presentation group
bool QuitWanted = false;  // the page ends the show
// The open group's drawing: a picture presented again in it is copied, not converted again.
platform::PalettedGroup Group;
bool GroupOpen = false;

}  // namespace

namespace web {

void StartRun() {
  Frame = 0;
  FrameOpen = Drawing = MainShown = QuitWanted = false;
  std::fill(Composed.begin(), Composed.end(), 0u);
  std::fill(Rgba.begin(), Rgba.end(), 0xFF000000u);
}

const uint8_t* WindowRgba() {
  return reinterpret_cast<const uint8_t*>(Rgba.data());
}

void SetPresentHook(PresentHook hook) {
  Hook = hook;
}

}  // namespace web

namespace platform {

WindowHandle CreateShowWindow(const char*, int, int, int, int) {
  Procedure = nullptr;
  return &WindowToken;
}

void SetWindowProcedure(WindowHandle, WindowProcedure procedure) {
  Procedure = procedure;
}

bool TakeMessage(Message& record) {
  if (!QuitWanted) return false;
  QuitWanted = false;
  record = Message{};
  record.message = MessageQuit;
  return true;
}

void DispatchTakenMessage(const Message& record) {
  if (record.window && Procedure)
    Procedure(record.window, record.message, record.wParam, record.lParam);
}

intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  // The system's close command destroys the window, as on Windows.
  if (message == MessageClose && Procedure) Procedure(window, MessageDestroy, 0, 0);
  return 0;
}

void BeginPresent(WindowHandle) {
  GroupOpen = false;
}

void PresentSurface(const PalettedImage& image, int x, int y) {
  if (!FrameOpen) {
    FrameOpen = true;
    Drawing = PageWantsFrame(Frame + 1) != 0;
  }
  if (Drawing) {
    if (!GroupOpen) BeginPalettedGroup(Group, Composed.data(), web::WindowWidth, web::WindowHeight);
    GroupOpen = true;
    DrawPalettedInGroup(Group, image, x, y);
  }
  if (Hook) Hook(image, x, y);
  // The background copies come first in a frame; the main image at (0, 0) ends it.
  if (x == 0 && y == 0) {
    ++Frame;
    FrameOpen = false;
    MainShown = true;
  }
}

void EndPresent(WindowHandle) {
  if (!MainShown) return;
  MainShown = false;
  if (Drawing) {
    for (size_t i = 0; i < Composed.size(); ++i) {
      const uint32_t p = Composed[i];
      Rgba[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
  }
  if (PageFrameShown(Frame, Drawing) != 0) QuitWanted = true;
}

void ShowErrorReport(const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text);
  PageShowReport(text);
}

}  // namespace platform
