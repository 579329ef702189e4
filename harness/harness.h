// The frame harness: the one place that knows how the show presents a frame and how a run of it
// is stopped. Everything that drives the show from outside (the kit's commands, the web page, the
// tests, the benches) runs it through RunShow and sees its frames as a FrameObserver.
//
// A frame is two groups of presentations (show/entry.cpp, RunFrame): first the background three
// times, as it stands at the frame's start, then the main image alone, which ends the frame. The
// last frame's main image is the closing picture. Only this file's implementation relies on that.
//
// Use:
//   harness::FrameObserver seen;
//   seen.shown = [&](const harness::FrameShown& frame) { ...; return true; };  // false: stop
//   const harness::Outcome outcome = harness::RunShow({.from = 1, .to = 20}, seen);
// With `canvas` set the observer also gets the window image composed as a window shows it
// (harness/window_image.h has one ready to hand); `wants` leaves frames out cheaply (they are
// neither composed nor shown, but the show still runs them: every frame depends on the last).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "show/show.h"

namespace harness {

// Pixels to compose the window into: 0x00RRGGBB, rows top-down, `width` pixels apart. A canvas
// keeps whatever was drawn on it last; each frame covers the window completely.
struct Canvas {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// A frame at its end, once its main image has been presented.
struct FrameShown {
  long number;                          // from 1, as `zelvane-kit trace` numbers them
  const platform::PalettedImage& main;  // the main image as presented: valid during the call
  bool closing;                         // main is the closing picture (the show's last frame)
  Canvas window;                        // the composed window, when the frame was composed
};

struct FrameObserver {
  // Which frames the observer sees; null for all.
  std::function<bool(long number)> wants;
  // A wanted frame's background as presented at the frame's start (the show fades it in place
  // afterwards, so it must be looked at here).
  std::function<void(long number, const platform::PalettedImage& background)> background;
  // Where a wanted frame is composed, asked as each of its groups of presentations begins; null
  // to compose nothing.
  std::function<Canvas()> canvas;
  // Whether a wanted frame is composed, asked once as it begins; null for all of them (a driver
  // that sees every frame but shows only some, as the page does).
  std::function<bool(long number)> composes;
  // A wanted frame at its end; false ends the show there.
  std::function<bool(const FrameShown& frame)> shown;
  // Every picture of a wanted frame as presented, with its place in the window, once it has
  // been composed (for a driver that looks at the presentations themselves).
  std::function<void(const platform::PalettedImage& picture, int x, int y)> picture;
  // Time the composing, call by call, into Outcome::composingSeconds.
  bool timeComposing = false;
};

// The frames of a run: the show runs from its start (there is no other way to reach a frame),
// the observer sees `from` to `to`, and the run ends after `to`.
struct Frames {
  long from = 1;
  long to = ShowFrameCount;
};

// How a run ended.
struct Outcome {
  // The show's exit code: 0 at its end or when stopped (by `to` or the observer), 1 after its
  // error report (written to standard error by the headless window).
  int code = 0;
  // After a failure: the show file its readers refuse (empty when they take all seven, a failure
  // of some other kind) and what is wrong with it, in English.
  std::string file;
  std::string problem;
  double composingSeconds = 0;  // with FrameObserver::timeComposing
  bool Failed() const { return code == 1; }
};

// Thrown out of RunShow when an observer runs out of memory, so the run ends as the driver's
// failure and not as the show's out-of-memory report.
struct ObserverOutOfMemory {};

// Runs the show on the files in the current folder, on this thread, on the headless window (the
// kit, the players, the page, the tests). Not re-entrant.
Outcome RunShow(const Frames& frames, const FrameObserver& observer);

// The headless window's presentations (bound while RunShow runs): a group of presentations
// begins, a picture is presented.
void GroupBegins();
void PictureShown(const platform::PalettedImage& picture, int x, int y);

}  // namespace harness
