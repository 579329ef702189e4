#include "harness/harness.h"

#include <chrono>
#include <new>

#include "harness/show_files.h"
#include "platform/headless.h"
#include "platform/paletted.h"
#include "runtime/runtime.h"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// The run in progress.
struct Run {
  const FrameObserver* observer = nullptr;
  Frames frames;
  long frame = 0;         // frames whose main image has been presented
  bool mainGroup = true;  // the open group is the main image's (so the next one starts a frame)
  bool wanted = false;    // the observer sees the frame in progress
  bool composed = false;  // and it is composed
  bool first = false;     // no picture yet in the frame's background group
  bool composing = false;
  Canvas canvas;
  platform::PalettedGroup group;
  double composingSeconds = 0;
};
Run Current;

// An observer's own lack of memory is not the show's.
template <typename Call>
auto Observed(Call&& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    throw ObserverOutOfMemory{};
  }
}

}  // namespace

void GroupBegins() {
  Run& run = Current;
  run.mainGroup = !run.mainGroup;
  if (!run.mainGroup) {
    const long next = run.frame + 1;
    const FrameObserver& o = *run.observer;
    run.wanted = next >= run.frames.from && next <= run.frames.to &&
                 (!o.wants || Observed([&] { return o.wants(next); }));
    run.composed =
        run.wanted && o.canvas && (!o.composes || Observed([&] { return o.composes(next); }));
    run.first = true;
  }
  run.composing = run.composed;
  if (!run.composing) {
    run.canvas = Canvas{};
    return;
  }
  run.canvas = Observed([&] { return run.observer->canvas(); });
  platform::BeginPalettedGroup(run.group, run.canvas.pixels, run.canvas.width, run.canvas.height);
}

void PictureShown(const platform::PalettedImage& picture, int x, int y) {
  Run& run = Current;
  const FrameObserver& o = *run.observer;
  if (run.composing) {
    if (o.timeComposing) {
      const Clock::time_point start = Clock::now();
      platform::DrawPalettedInGroup(run.group, picture, x, y);
      run.composingSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    } else {
      platform::DrawPalettedInGroup(run.group, picture, x, y);
    }
  }
  if (run.wanted && o.picture) Observed([&] { o.picture(picture, x, y); });
  if (!run.mainGroup) {
    if (run.first && run.wanted && o.background)
      Observed([&] { o.background(run.frame + 1, picture); });
    run.first = false;
    return;
  }
  ++run.frame;
  const bool closing = ClosingPictureShown();
  if (run.wanted && o.shown && !Observed([&] {
        return o.shown(FrameShown{run.frame, picture, closing, run.canvas});
      }))
    throw ProgramEnd{0};
  // The closing picture ends the show by itself, after the show's own wait.
  if (run.frame >= run.frames.to && !closing) throw ProgramEnd{0};
}

namespace {

// The headless window's presentations to GroupBegins and PictureShown, or, with `on` false,
// nowhere.
void BindPresentations(bool on) {
  headless::SetBeginPresentHook(on ? headless::BeginHook(GroupBegins) : nullptr);
  headless::SetPresentHook(on ? headless::PresentHook(PictureShown) : nullptr);
}

}  // namespace

Outcome RunShow(const Frames& frames, const FrameObserver& observer) {
  Current = Run{};
  Current.observer = &observer;
  Current.frames = frames;
  BindPresentations(true);
  struct Unbind {
    ~Unbind() {
      BindPresentations(false);
      Current = Run{};
    }
  } unbind;
  Outcome outcome;
  outcome.code = RunShowProgram();
  outcome.composingSeconds = Current.composingSeconds;
  if (outcome.Failed()) FindRefusedFile(outcome.file, outcome.problem);
  return outcome;
}

}  // namespace harness
