// The paced player: the show, run headless on the files in the current folder, shown frame by
// frame in a viewer window at a steady pace, with the same keys wherever it runs (zelvane-kit
// play, the Windows player, the screensavers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "harness/harness.h"
#include "harness/view.h"
#include "platform/viewer.h"
#include "player/bindings.h"

namespace player {

// What a page around the player asks of it beside the table's inputs (its buttons, its timeline,
// its speed, its files).
struct Command {
  enum Kind { Act, Seek, Pace, ShowView, Run } kind = Act;
  Action action = Action::None;                // Act: as the input that does it
  long frame = 0;                              // Seek, Run: the frame to show
  double fps = 0;                              // Pace: 0 as fast as it goes
  harness::View view = harness::View::Window;  // ShowView
  bool playing = false;                        // Run: from `frame` on, else paused there
};

// What the player does, as it tells a page (Settings::told).
struct State {
  enum Kind { Playing, Paused, Seeking, Ended, Failed } kind = Playing;
  long frame = 0;          // on screen; 0 before the first
  long at = 0;             // the show's frame now (while seeking, on its way to `target`)
  long target = 0;         // Seeking
  bool paused = false;     // paused, or to be once the frame sought is shown
  bool presented = false;  // told as `frame` went on screen
  harness::Canvas window;  // the window image on screen (pixels null before the first)
  const harness::Outcome* outcome = nullptr;  // Failed: the run's
};

struct Settings {
  long fps = 60;  // 0: as fast as it goes
  long from = 1;  // the first frame shown (the show runs headless up to it)
  harness::View view = harness::View::Window;  // the window or the show's picture
  // How the picture fills the window; unset: by whole factors in a window, the sharp fill in full
  // screen (which is the whole factor where one fills the screen as well).
  std::optional<viewer::Scaling> scaling;
  int scale = 1;  // the window's first size, in whole enlargements of the picture
  bool fullscreen = false;
  bool loop = false;   // after the closing picture, from the start again, for ever
  uintptr_t host = 0;  // a window to draw into (viewer::WindowRequest::host)
  // A screensaver's: any key, click or pointer move (past a few pixels) ends the player, and the
  // player's own keys do nothing.
  bool endOnInput = false;
  // At the end, one line on standard error with the pace as shown from the first frame on screen
  // at the pace (the first of a run goes up at once, as the window opens).
  bool reportPace = false;
  bool paused = false;            // starts paused on its first frame
  const char* title = "Zelvane";  // the window's; null keeps a page's own
  Where where = Where::Window;    // whose bindings: a page's cannot quit
  // A page's: after the closing picture or a failed run the player stays, showing it, until an
  // input starts the show again.
  bool stays = false;
  // A page's: its next command (false when none waits), taken with the viewer's events; what
  // to do before each run of the show (write its files); and what the player does, told after
  // each frame on screen and each change (instead of the window's title).
  std::function<bool(Command& command)> commands;
  std::function<void()> beforeRun;
  std::function<void(const State& state)> told;
};

// The exit code when the display goes away while the player runs: the kit's for an output that
// cannot be written.
constexpr unsigned LostDisplayCode = 3;

// How long the closing picture stays before the player ends (or starts again).
constexpr double ClosingSeconds = 1.5;

struct Outcome {
  int code = 0;       // the show's exit code (1 after its report on standard error), or as below
  std::string error;  // set when no window could be opened: why (code is then -1)
  harness::Outcome show;  // how the show's last run ended (which file it failed on)
};

// Plays until the show ends, the viewer quits or (looping) for ever. `program` names the
// program in lines it prints ("zelvane-kit play").
Outcome Play(const char* program, const Settings& settings);

// The pace shown, from the times frames went on screen: frames per second over the run, how many
// frames were shown twice or skipped, the longest gap. For Settings::reportPace.
struct Pace {
  long frames = 0, repeated = 0, skipped = 0;
  double perSecond = 0, longestGap = 0, seconds = 0;
  double startGap = 0;  // from the run's first frame, shown at once, to the first one counted
};

}  // namespace player
