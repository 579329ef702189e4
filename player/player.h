// The paced player: the show, run headless on the files in the current folder, shown frame by
// frame in a viewer window at a steady pace, with the same keys wherever it runs (zelvane-kit
// play, the Windows player, the screensavers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "harness/harness.h"
#include "harness/view.h"
#include "platform/viewer.h"

namespace player {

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
