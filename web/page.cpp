// The page program: what the web page calls in the WebAssembly module. It runs the very same show
// through the harness, as every other driver does, and waits between frames for the page in its
// observer (the module sleeps there, through Asyncify, until the page wakes it); it shows the
// frames in the page's viewer window (platform/viewer_web.cpp), traces the show as the kit does,
// and makes shapes from pictures with the kit's outline code, which the page uses for shapes made
// from a typed word.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/trace.h"
#include "harness/view.h"
#include "harness/window_image.h"
#include "outline/outline.h"
#include "platform/headless.h"
#include "platform/viewer.h"
#include "player/bindings.h"
#include "show/show.h"

// Asks the page before each frame whether to draw it: a frame nobody sees need not be composed,
// as the next one drawn covers the whole window again.
EM_JS(int, PageWantsFrame, (int frame), { return Module.zelvaneWantsFrame(frame); });
// After each frame: the page shows it if drawn, then wakes the show with 0 to go on or 1 to end
// it. Meanwhile the show is suspended (Asyncify), unless the page answers at once.
EM_JS(int, PageFrameShown, (int frame, int drawn, int closing), {
  return Asyncify.handleSleep(
      function(wakeUp) { Module.zelvaneFrameShown(frame, drawn, closing, wakeUp); });
});
EM_JS(void, PageShowReport, (const char* text), { Module.zelvaneReport(UTF8ToString(text)); });

namespace {

std::string Trace;
std::vector<uint32_t> Black, Rgba;
// The window as the show last drew it for the page.
harness::WindowImage Window = harness::ViewImage(harness::View::Window);
harness::Outcome Last;  // of the last run

// The page's canvas as a viewer window, opened when first needed; null where the page has none.
viewer::Window* PageWindow() {
  static viewer::Window* window = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string error;
    if (viewer::Start("zelvane", 1, error)) {
      viewer::WindowRequest request;
      request.title = nullptr;  // the page keeps its own
      window = viewer::Open(request, error);
    }
    if (!window) std::fprintf(stderr, "zelvane: %s\n", error.c_str());
  }
  return window;
}

}  // namespace

extern "C" {

// One whole run of the show on the files in the current folder; the exit code the desktop
// program gives (1 after the error report). With `tracing`, zelvane_trace_text() then holds the
// kit's trace of the run. Suspends whenever the page waits between frames.
EMSCRIPTEN_KEEPALIVE int zelvane_run(int tracing) {
  Trace.clear();
  // The show's report goes to the page, as the desktop's goes to its box.
  headless::SetReportHook([](const char* text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
    PageShowReport(text);
  });
  harness::FrameObserver observer;
  if (tracing) {
    observer = harness::TraceObserver([](const std::string& line) {
      Trace += line + "\n";
      return true;
    });
  }
  bool drawing = false;
  const auto traced = observer.shown;
  observer.composes = [&](long number) { return drawing = PageWantsFrame(number) != 0; };
  observer.canvas = [] { return Window.AsCanvas(); };
  observer.shown = [&](const harness::FrameShown& frame) {
    if (traced) traced(frame);
    return PageFrameShown(frame.number, drawing, frame.closing) == 0;
  };
  Last = harness::RunShow({}, observer);
  headless::SetReportHook(nullptr);
  return Last.code;
}

// After a failed run: the show file its readers refuse ("" when they take all seven) and what is
// wrong with it, in English, as the kit says it.
EMSCRIPTEN_KEEPALIVE const char* zelvane_failed_file() {
  return Last.file.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zelvane_failed_problem() {
  return Last.problem.c_str();
}

// The show's facts, for the page: its window's size, its number of frames, its files.
EMSCRIPTEN_KEEPALIVE int zelvane_window_width() {
  return ShowWindowWidth;
}
EMSCRIPTEN_KEEPALIVE int zelvane_window_height() {
  return ShowWindowHeight;
}
EMSCRIPTEN_KEEPALIVE int zelvane_frame_count() {
  return static_cast<int>(ShowFrameCount);
}
// The show's files in the order it reads them; null past the last.
EMSCRIPTEN_KEEPALIVE const char* zelvane_show_file(int index) {
  constexpr int count = sizeof ShowFiles / sizeof ShowFiles[0];
  return index >= 0 && index < count ? ShowFiles[index] : nullptr;
}

// The views' names by their numbers (harness::View), those the page offers; null past them.
EMSCRIPTEN_KEEPALIVE const char* zelvane_view_name(int view) {
  return view == static_cast<int>(harness::View::Window) ? "window"
         : view == static_cast<int>(harness::View::Show) ? "show"
                                                         : nullptr;
}

// Shows the view (harness::View's number) of the window as the show last drew it in the page's
// window, or black in its size with `blank`.
EMSCRIPTEN_KEEPALIVE void zelvane_present(int view, int blank) {
  viewer::Window* window = PageWindow();
  if (!window) return;
  const harness::ViewSize size = harness::SizeOf(static_cast<harness::View>(view));
  viewer::Picture picture;
  picture.width = size.width;
  picture.height = size.height;
  picture.rgb = Window.pixels.data();
  picture.stride = static_cast<size_t>(Window.width);
  if (blank) {
    Black.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    picture.rgb = Black.data();
    picture.stride = static_cast<size_t>(picture.width);
  }
  viewer::Present(window, picture, viewer::Scaling::Whole);
}

// The next input waiting in the page's viewer window, as the players' table says it acts on a
// page: an action's number (zelvane_action_name), 0 for none, -1 when nothing waits.
EMSCRIPTEN_KEEPALIVE int zelvane_next_action() {
  viewer::Window* window = PageWindow();
  viewer::Event event;
  if (!window || !viewer::NextEvent(window, event, 0)) return -1;
  return static_cast<int>(player::ActionOf(event, player::Where::Page));
}

// An action's name ("pause", "step-on", ...); null past the last.
EMSCRIPTEN_KEEPALIVE const char* zelvane_action_name(int action) {
  if (action < 0 || action > static_cast<int>(player::Action::LeaveAndPause)) return nullptr;
  return player::ActionName(static_cast<player::Action>(action));
}

// The inputs that do the action (zelvane_action_name's number) on a page, as help texts name
// them: "F11, Alt+Enter or f".
EMSCRIPTEN_KEEPALIVE const char* zelvane_action_inputs(int action) {
  static std::string text;
  text = player::InputsOf(static_cast<player::Action>(action), player::Where::Page);
  return text.c_str();
}

// The keys and the pointer on the page, in one sentence.
EMSCRIPTEN_KEEPALIVE const char* zelvane_key_help() {
  static const std::string text = player::KeySentence(player::Where::Page);
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void zelvane_set_fullscreen(int on) {
  if (viewer::Window* window = PageWindow()) viewer::SetFullscreen(window, on != 0);
}

EMSCRIPTEN_KEEPALIVE int zelvane_is_fullscreen() {
  const viewer::Window* window = PageWindow();
  return window && viewer::IsFullscreen(window) ? 1 : 0;
}

// The whole window as the show last drew it, as bytes R, G, B, 255 (for saving a frame).
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvane_window_rgba() {
  const uint32_t* pixels = Window.pixels.data();
  Rgba.resize(static_cast<size_t>(ShowWindowWidth) * ShowWindowHeight);
  for (size_t i = 0; i < Rgba.size(); ++i) {
    const uint32_t p = pixels[i];
    Rgba[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
  }
  return reinterpret_cast<const uint8_t*>(Rgba.data());
}

EMSCRIPTEN_KEEPALIVE const char* zelvane_trace_text() {
  return Trace.c_str();
}

// The shape file of the dark parts' outline of an RGBA picture (as a canvas gives it): `count`
// points, the longer side spanning `size` byte values. Writes 2 * count bytes to `records` and
// returns their number; 0 when the picture has no dark parts, -1 when it is too large to trace.
EMSCRIPTEN_KEEPALIVE int zelvane_shape_from_picture(const uint8_t* rgba, int width, int height,
                                                    int count, int size, uint8_t* records) {
  if (width < 1 || height < 1 || count < 1 || count > MaxShapePoints || size < 2 || size > 256)
    return 0;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    std::memcpy(&rgb[i * 3], rgba + i * 4, 3);
  Outline outline;
  std::string error;
  if (!TraceDarkOutline(rgb, width, height, outline, error)) return -1;
  if (outline.empty()) return 0;
  const std::vector<uint8_t> bytes = ShapeRecords(outline, count, size);
  std::memcpy(records, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}
}
