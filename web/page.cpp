// The page program: what the web page calls in the WebAssembly module. It runs the paced player,
// the very code of the desktop's (player/), in the page's viewer window
// (platform/viewer_web.cpp): the module sleeps (Asyncify) while the player waits, and the page
// hands it its commands (buttons, timeline, speed, files) beside the keys the viewer queues. It
// traces the show as the kit does, and makes shapes from pictures with the kit's outline code,
// which the page uses for shapes made from a typed word.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/trace.h"
#include "harness/view.h"
#include "outline/outline.h"
#include "platform/headless.h"
#include "player/bindings.h"
#include "player/player.h"
#include "show/show.h"

// clang-format off
// The oldest of the page's commands for the player, as numbers: kind, action, frame, fps, view,
// playing (player::Command); 0 when none waits.
EM_JS(int, PageCommand, (double* values), {
  const command = Module.zelvaneCommands && Module.zelvaneCommands.shift();
  if (!command) return 0;
  for (let i = 0; i < 6; ++i) HEAPF64[(values >> 3) + i] = command[i];
  return 1;
});
// Before each run of the show: the page writes the show's files.
EM_JS(void, PageRunBegins, (), { Module.zelvaneRunBegins(); });
// What the player does (player::State).
EM_JS(void, PageTold, (int kind, int frame, int at, int target, int paused, int presented),
      { Module.zelvaneTold(kind, frame, at, target, paused, presented); });
EM_JS(void, PageShowReport, (const char* text), { Module.zelvaneReport(UTF8ToString(text)); });
// A turn of the page's event loop, while tracing.
EM_JS(void, PageTurn, (), { return Asyncify.handleSleep((wakeUp) => setTimeout(wakeUp, 0)); });
// clang-format on

namespace {

std::string Trace;
std::vector<uint32_t> Rgba;
harness::Canvas OnScreen;      // the window image the player shows
harness::Outcome Last;         // of the last failed run
bool CommandsWaiting = false;  // the page queued a command (zelvane_command_queued)

// The show's report goes to the page, as the desktop's goes to its box.
void ReportToPage(const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text);
  PageShowReport(text);
}

}  // namespace

extern "C" {

// Plays the show on the files in the current folder for as long as the page is open, from frame
// `from`, paused there or playing, in the view (harness::View's number); the page's commands
// come through Module.zelvaneCommands. Returns only when no window could be opened (-1).
EMSCRIPTEN_KEEPALIVE int zelvane_play(int from, int paused, int view) {
  headless::SetReportHook(ReportToPage);
  player::Settings settings;
  settings.from = from;
  settings.paused = paused != 0;
  settings.view = static_cast<harness::View>(view);
  settings.scaling = viewer::Scaling::Whole;
  settings.title = nullptr;
  settings.where = player::Where::Page;
  settings.stays = true;
  settings.commands = [](player::Command& command) {
    double values[6] = {};
    if (!CommandsWaiting) return false;
    if (!PageCommand(values)) {
      CommandsWaiting = false;
      return false;
    }
    command = player::Command{};
    command.kind = static_cast<player::Command::Kind>(values[0]);
    command.action = static_cast<player::Action>(values[1]);
    command.frame = static_cast<long>(values[2]);
    command.fps = values[3];
    command.view = static_cast<harness::View>(values[4]);
    command.playing = values[5] != 0;
    return true;
  };
  settings.beforeRun = [] { PageRunBegins(); };
  settings.told = [](const player::State& state) {
    OnScreen = state.window;
    if (state.outcome) Last = *state.outcome;
    PageTold(static_cast<int>(state.kind), static_cast<int>(state.frame),
             static_cast<int>(state.at), static_cast<int>(state.target), state.paused ? 1 : 0,
             state.presented ? 1 : 0);
  };
  const player::Outcome outcome = player::Play("zelvane", settings);
  headless::SetReportHook(nullptr);
  if (outcome.code < 0) std::fprintf(stderr, "zelvane: %s\n", outcome.error.c_str());
  return outcome.code;
}

// One whole run of the show, traced as the kit traces it (zelvane_trace_text() then holds the
// trace); the exit code the desktop program gives (1 after the error report). The page gets a
// turn now and then.
EMSCRIPTEN_KEEPALIVE int zelvane_trace() {
  Trace.clear();
  headless::SetReportHook(ReportToPage);
  harness::FrameObserver observer = harness::TraceObserver([](const std::string& line) {
    Trace += line + "\n";
    return true;
  });
  const auto traced = observer.shown;
  double turn = emscripten_get_now();
  observer.shown = [&](const harness::FrameShown& frame) {
    traced(frame);
    if (emscripten_get_now() - turn > 50) {
      PageTurn();
      turn = emscripten_get_now();
    }
    return true;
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
  if (view != static_cast<int>(harness::View::Window) &&
      view != static_cast<int>(harness::View::Show))
    return nullptr;
  return harness::NameOf(static_cast<harness::View>(view));
}

// The inputs the table binds on a page ("Space", "Alt+Enter", "click", ...), one per line: the
// page lets the browser do nothing more with them.
EMSCRIPTEN_KEEPALIVE const char* zelvane_bound_inputs() {
  static const std::string text = player::BoundInputs(player::Where::Page);
  return text.c_str();
}

// The page queued a command for the player, which takes it the next time it looks.
EMSCRIPTEN_KEEPALIVE void zelvane_command_queued() {
  CommandsWaiting = true;
}

// The commands' names by their numbers (player::Command::Kind); null past the last.
EMSCRIPTEN_KEEPALIVE const char* zelvane_command_name(int kind) {
  static constexpr const char* Names[] = {"act", "seek", "pace", "view", "run"};
  static_assert(sizeof Names / sizeof Names[0] == player::Command::Run + 1);
  return kind >= 0 && kind <= player::Command::Run ? Names[kind] : nullptr;
}

// What the player does, by the numbers it tells (player::State::Kind); null past the last.
EMSCRIPTEN_KEEPALIVE const char* zelvane_state_name(int kind) {
  static constexpr const char* Names[] = {"playing", "paused", "seeking", "ended", "failed"};
  static_assert(sizeof Names / sizeof Names[0] == player::State::Failed + 1);
  return kind >= 0 && kind <= player::State::Failed ? Names[kind] : nullptr;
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

// The whole window on screen, as bytes R, G, B, 255 (for saving a frame); black before the first.
EMSCRIPTEN_KEEPALIVE const uint8_t* zelvane_window_rgba() {
  Rgba.assign(static_cast<size_t>(ShowWindowWidth) * ShowWindowHeight, 0xFF000000u);
  const uint32_t* pixels = OnScreen.pixels;
  for (size_t i = 0; pixels && i < Rgba.size(); ++i) {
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
