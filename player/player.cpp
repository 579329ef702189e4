// The show runs headless on this thread; each frame it presents waits in the observer until its
// time has come, and the viewer's events are taken meanwhile. Going back a frame runs the show
// again from its start, drawing nothing before the frame wanted.
#include "player/player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/window_image.h"
#include "platform/scaling.h"
#include "player/bindings.h"
#include "show/show.h"

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

class Session {
 public:
  Session(const Settings& settings, viewer::Window* window)
      : settings_(settings),
        window_(window),
        period_(settings.fps > 0 ? std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(1.0 / settings.fps))
                                 : Clock::duration::zero()),
        restartAt_(std::max(1L, settings.from)) {}

  // Before each run of the show: the first frame it shows goes on screen at once.
  void BeginRun() {
    start_ = restartAt_ > 0 ? restartAt_ : 1;
    restartAt_ = 0;
    showNow_ = true;
    firstOfRun_ = true;
    times_.clear();
    numbers_.clear();
  }

  bool Wanted(long number) const { return number >= start_; }
  bool Quit() const { return quit_; }
  bool Restart() const { return restartAt_ > 0; }

  // A frame of the show, drawn: waits for its turn and shows it; false ends the run.
  bool Shown(const harness::FrameShown& frame) {
    // What came meanwhile, even when the frame is due at once (as fast as it goes, late).
    TakeWaiting();
    for (;;) {
      if (quit_ || restartAt_ > 0) return false;
      const Clock::time_point now = Clock::now();
      if (showNow_ || (!paused_ && now >= deadline_)) break;
      Wait(paused_ ? Clock::time_point::max() : deadline_);
    }
    showNow_ = false;
    Show(frame);
    if (!frame.closing) return true;
    // The closing picture stays a moment (while paused, as long as the pause), then the player
    // ends or starts again.
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(ClosingSeconds));
    while (!quit_ && restartAt_ == 0 && (paused_ || Clock::now() < deadline_))
      Wait(paused_ ? Clock::time_point::max() : deadline_);
    if (!quit_ && restartAt_ == 0) {
      if (settings_.loop)
        restartAt_ = 1;
      else
        quit_ = true;
    }
    return false;
  }

  Pace MeasuredPace() const {
    Pace pace;
    pace.frames = static_cast<long>(numbers_.size());
    for (size_t i = 1; i < numbers_.size(); ++i) {
      if (numbers_[i] == numbers_[i - 1]) ++pace.repeated;
      if (numbers_[i] > numbers_[i - 1] + 1) pace.skipped += numbers_[i] - numbers_[i - 1] - 1;
      pace.longestGap = std::max(pace.longestGap,
                                 std::chrono::duration<double>(times_[i] - times_[i - 1]).count());
    }
    if (pace.frames > 1) {
      pace.seconds = std::chrono::duration<double>(times_.back() - times_.front()).count();
      if (pace.seconds > 0) pace.perSecond = static_cast<double>(pace.frames - 1) / pace.seconds;
    }
    pace.startGap = startGap_;
    return pace;
  }
  bool Interrupted() const { return interrupted_; }
  harness::Canvas Canvas() { return images_[composing_].AsCanvas(); }

 private:
  void Show(const harness::FrameShown& frame) {
    const harness::Canvas& image = frame.window;
    viewer::Picture picture;
    picture.rgb = image.pixels;
    picture.stride = static_cast<size_t>(image.width);
    picture.stays = true;
    // The show's own picture is the window's top-left part.
    const harness::ViewSize size = harness::SizeOf(settings_.view);
    picture.width = size.width;
    picture.height = size.height;
    viewer::Present(window_, picture, ScalingNow());
    // The next frame goes into the other image: the viewer may draw this one again meanwhile.
    if (image.pixels == images_[composing_].pixels.data()) composing_ ^= 1;
    const Clock::time_point now = Clock::now();
    // A run's first frame goes up at once, while the window opens (mapped, placed, given its
    // surfaces): the pace counts from the next one, due a period later.
    if (firstOfRun_) {
      firstOfRun_ = false;
      firstShownAt_ = now;
    } else {
      if (times_.empty()) startGap_ = std::chrono::duration<double>(now - firstShownAt_).count();
      times_.push_back(now);
      numbers_.push_back(frame.number);
    }
    onScreen_ = frame.number;
    // A frame that came late (a shape file read, a busy machine) does not make the next ones
    // hurry; otherwise each frame is due one period after the one before.
    deadline_ += period_;
    if (deadline_ < now || deadline_ > now + period_) deadline_ = now + period_;
    Title(frame.closing);
  }

  viewer::Scaling ScalingNow() const {
    if (settings_.scaling) return *settings_.scaling;
    return viewer::IsFullscreen(window_) ? viewer::Scaling::Sharp : viewer::Scaling::Whole;
  }

  void Title(bool now) {
    const Clock::time_point time = Clock::now();
    if (!now && !paused_ && time - titled_ < std::chrono::milliseconds(100)) return;
    titled_ = time;
    const std::string title = "Zelvane - frame " + std::to_string(onScreen_) + "/" +
                              std::to_string(ShowFrameCount) + (paused_ ? " - paused" : "");
    viewer::SetTitle(window_, title.c_str());
  }

  void TakeWaiting() {
    viewer::Event event;
    while (!quit_ && viewer::NextEvent(window_, event, 0)) Handle(event);
  }

  // Takes the viewer's events until `until`; returns after the first that changed anything.
  void Wait(Clock::time_point until) {
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now >= until) return;
      // The event wait sleeps while far off; the last millisecond is polled for a steady pace.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
      const int wait =
          until == Clock::time_point::max()
              ? 100
              : static_cast<int>(std::min<long long>(100, std::max<long long>(0, left - 1)));
      viewer::Event event;
      if (!viewer::NextEvent(window_, event, wait)) {
        if (until == Clock::time_point::max()) return;
        continue;
      }
      if (Handle(event)) return;
    }
  }

  bool Handle(const viewer::Event& event) {
    if (settings_.endOnInput) {
      if (event.kind == viewer::Event::PointerMove) {
        // The first position is where the pointer was; only a real move from it counts.
        if (!pointerSeen_) {
          pointerSeen_ = true;
          pointerX_ = event.x;
          pointerY_ = event.y;
          return false;
        }
        if (std::abs(event.x - pointerX_) + std::abs(event.y - pointerY_) < 8) return false;
      }
      quit_ = true;
      return true;
    }
    const Action action = ActionOf(event, Where::Window);
    if (action == Action::None) return false;
    interrupted_ = true;
    switch (action) {
      case Action::Pause:
        paused_ = !paused_;
        if (!paused_) deadline_ = Clock::now();
        break;
      case Action::StepOn:
        paused_ = true;
        showNow_ = true;
        break;
      case Action::StepBack:
        paused_ = true;
        if (onScreen_ > 1) restartAt_ = onScreen_ - 1;
        break;
      case Action::Restart:
        restartAt_ = 1;
        break;
      case Action::Fullscreen:
        SetFullscreen(!viewer::IsFullscreen(window_));
        break;
      case Action::Escape:
        if (viewer::IsFullscreen(window_))
          SetFullscreen(false);
        else
          quit_ = true;
        break;
      case Action::Quit:
        quit_ = true;
        break;
      case Action::None:
      case Action::LeaveOrPause:
      case Action::LeaveAndPause:
        break;
    }
    Title(true);
    return true;
  }

  // Full screen on or off, and the picture on screen scaled as it is there.
  void SetFullscreen(bool on) {
    viewer::SetFullscreen(window_, on);
    viewer::SetScaling(window_, ScalingNow());
  }

  const Settings& settings_;
  viewer::Window* window_;
  bool firstOfRun_ = true;
  Clock::time_point firstShownAt_{};
  double startGap_ = 0;
  Clock::duration period_;
  Clock::time_point deadline_{}, titled_{};
  long start_ = 1, restartAt_ = 0, onScreen_ = 0;
  bool paused_ = false, showNow_ = false, quit_ = false, interrupted_ = false;
  bool pointerSeen_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  std::vector<Clock::time_point> times_;
  std::vector<long> numbers_;
  // Where frames are composed, in turn: the one on screen stays as it is (viewer::Picture::stays).
  harness::WindowImage images_[2] = {harness::ViewImage(harness::View::Window),
                                     harness::ViewImage(harness::View::Window)};
  int composing_ = 0;
};

}  // namespace

Outcome Play(const char* program, const Settings& settings) {
  Outcome outcome;
  if (!viewer::Start(program, LostDisplayCode, outcome.error)) {
    outcome.code = -1;
    return outcome;
  }
  const harness::ViewSize size = harness::SizeOf(settings.view);
  const int width = size.width, height = size.height;
  viewer::WindowRequest request;
  request.fullscreen = settings.fullscreen;
  request.host = settings.host;
  int scale = std::max(1, settings.scale);
  int screenWidth = 0, screenHeight = 0;
  request.width = width * scale;
  request.height = height * scale;
  if (!settings.host && viewer::UsableArea(screenWidth, screenHeight)) {
    while (scale > 1 && (width * scale > screenWidth || height * scale > screenHeight)) --scale;
    if (scale < settings.scale && !settings.fullscreen)
      std::fprintf(stderr,
                   "%s: --scale %d makes the window larger than the screen's %d x %d; playing at "
                   "--scale %d\n",
                   program, settings.scale, screenWidth, screenHeight, scale);
    request.width = width * scale;
    request.height = height * scale;
    if (scale == 1 && (width > screenWidth || height > screenHeight)) {
      // Larger than the screen even at 1: a window that fits, the picture reduced in it.
      const viewer::Placement fits =
          viewer::Place(width, height, screenWidth, screenHeight, viewer::Scaling::Sharp);
      request.width = fits.width;
      request.height = fits.height;
    }
  }
  viewer::Window* window = viewer::Open(request, outcome.error);
  if (!window) {
    outcome.code = -1;
    return outcome;
  }
  Session session(settings, window);
  harness::FrameObserver observer;
  observer.wants = [&](long number) { return session.Wanted(number); };
  observer.canvas = [&] { return session.Canvas(); };
  observer.shown = [&](const harness::FrameShown& frame) { return session.Shown(frame); };
  for (;;) {
    session.BeginRun();
    outcome.show = harness::RunShow({}, observer);
    outcome.code = outcome.show.code;
    if (outcome.code != 0 || session.Quit() || !session.Restart()) break;
  }
  if (settings.reportPace) {
    const Pace pace = session.MeasuredPace();
    const double off =
        settings.fps > 0 ? (pace.perSecond / static_cast<double>(settings.fps) - 1) * 100 : 0;
    std::fprintf(stderr,
                 "%s: pace: %ld frames in %.3f s, %.3f per second (asked %ld: %+.2f%%), %ld shown "
                 "twice, %ld skipped, longest gap %.1f ms; from the second frame on screen (the "
                 "first went up as the window opened, %.1f ms before)%s\n",
                 program, pace.frames, pace.seconds, pace.perSecond, settings.fps, off,
                 pace.repeated, pace.skipped, pace.longestGap * 1000, pace.startGap * 1000,
                 session.Interrupted() ? " (with keys pressed in between)" : "");
  }
  viewer::Close(window);
  return outcome;
}

}  // namespace player
