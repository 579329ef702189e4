// The show's window in a web page. Presentations are composed into a 1,024 x 790 image, which
// the page shows in its viewer window (viewer_web.cpp), and after each frame the page says whether
// the show goes on at once, later (pacing, pause, a turn of the browser's event loop) or ends:
// ending is the window's quit message, so the show stops after its frame as it does when a desktop
// window is closed. The page's side of these calls is web/page.js.
#include "platform/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/own_dispatch.h"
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

int Width = 0, Height = 0;       // the window's, as the show created it
std::vector<uint32_t> Composed;  // 0x00RRGGBB

web::PresentHook Hook = nullptr;
web::BeginHook Begin = nullptr;
platform::WindowProcedure Procedure = nullptr;
int WindowToken = 0;

// A frame is two groups of presentations: the background's, then the main image's.
int Frame = 0;            // frames ended in this run
bool MainGroup = true;    // the open (or last) group is a frame's second
bool Drawing = false;     // the frame in progress is drawn
bool QuitWanted = false;  // the page ends the show
// The open group's drawing: a picture presented again in it is copied, not converted again.
platform::PalettedGroup Group;
bool GroupOpen = false;

}  // namespace

namespace web {

void StartRun() {
  Frame = 0;
  MainGroup = true;
  Drawing = QuitWanted = false;
}

const uint32_t* WindowPixels() {
  return Composed.empty() ? nullptr : Composed.data();
}

void SetPresentHook(PresentHook hook) {
  Hook = hook;
}

void SetBeginPresentHook(BeginHook hook) {
  Begin = hook;
}

}  // namespace web

namespace platform {

WindowHandle CreateShowWindow(const char*, int, int, int width, int height) {
  Procedure = nullptr;
  // Cleared for each run.
  Width = width;
  Height = height;
  Composed.assign(static_cast<size_t>(width) * height, 0u);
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
  DispatchToProcedure(Procedure, record);
}

intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  return DefaultHandling(Procedure, window, message);
}

void BeginPresent(WindowHandle) {
  GroupOpen = false;
  MainGroup = !MainGroup;
  if (!MainGroup) Drawing = PageWantsFrame(Frame + 1) != 0;
  if (Begin) Begin();
}

void PresentSurface(const PalettedImage& image, int x, int y) {
  if (Drawing) {
    if (!GroupOpen) BeginPalettedGroup(Group, Composed.data(), Width, Height);
    GroupOpen = true;
    DrawPalettedInGroup(Group, image, x, y);
  }
  if (Hook) Hook(image, x, y);
}

void EndPresent(WindowHandle) {
  if (!MainGroup) return;
  ++Frame;
  if (PageFrameShown(Frame, Drawing) != 0) QuitWanted = true;
}

void ShowErrorReport(const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text);
  PageShowReport(text);
}

}  // namespace platform
