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
        view_(settings.view),
        restartAt_(std::max(1L, settings.from)),
        paused_(settings.paused) {
    SetPace(static_cast<double>(settings.fps));
  }

  // Before each run of the show: the first frame it shows goes on screen at once.
  void BeginRun() {
    start_ = restartAt_ > 0 ? restartAt_ : 1;
    goingTo_ = start_;
    restartAt_ = 0;
    at_ = waiting_ = 0;
    ended_ = false;
    failed_ = nullptr;
    showNow_ = true;
    firstOfRun_ = true;
    times_.clear();
    numbers_.clear();
    if (settings_.beforeRun) settings_.beforeRun();
    if (start_ > 1) Tell(true);
  }

  // Frames before the one wanted run unseen; what comes meanwhile is taken (a page gets its
  // turns in here), and a jump further on is taken on the way.
  bool Wanted(long number) {
    at_ = number;
    if (number >= start_) return true;
    TakeWaiting();
    if (quit_ || restartAt_ > 0) return true;  // shown at once, which ends the run
    if (number >= start_) return true;
    if (settings_.told && Clock::now() - toldAt_ > std::chrono::milliseconds(25)) Tell(false);
    return false;
  }

  // A frame nobody would see is not composed: one going faster than the screen shows (the
  // viewer says whether it has shown the last one yet); the rest are.
  bool Composes(long number) {
    if (quit_ || restartAt_ > 0 || number < start_) return false;
    return showNow_ || paused_ || number >= ShowFrameCount ||
           (period_ > Clock::duration::zero() && Clock::now() < deadline_) ||
           viewer::Refreshed(window_);
  }

  bool Quit() const { return quit_; }
  bool Restart() const { return restartAt_ > 0; }

  // A frame of the show, drawn: waits for its turn and shows it; false ends the run.
  bool Shown(const harness::FrameShown& frame) {
    // What came meanwhile, even when the frame is due at once (as fast as it goes, late).
    TakeWaiting();
    if (!frame.window.pixels) return !quit_ && restartAt_ == 0;
    waiting_ = frame.number;
    for (;;) {
      if (quit_ || restartAt_ > 0) return false;
      if (frame.number < start_) return true;  // a jump further on came meanwhile
      const Clock::time_point now = Clock::now();
      if (showNow_ || (!paused_ && now >= deadline_)) break;
      Wait(paused_ ? Clock::time_point::max() : deadline_);
    }
    waiting_ = 0;
    // As fast as it goes, a frame the screen would not show yet is not presented either (it
    // was composed while paused).
    if (!showNow_ && !frame.closing && period_ == Clock::duration::zero() &&
        !viewer::Refreshed(window_))
      return true;
    showNow_ = false;
    goingTo_ = 0;
    Show(frame);
    if (!frame.closing) return true;
    if (settings_.stays) {
      // A page's closing picture stays until an input starts the show again.
      Stay();
      return false;
    }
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

  // A page's run that failed: its report stays until an input starts the show again.
  void Failed(const harness::Outcome& outcome) {
    failed_ = &outcome;
    goingTo_ = 0;
    Stay();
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
  // At the end of a run, until an input starts the show again.
  void Stay() {
    ended_ = true;
    Tell(true);
    while (!quit_ && restartAt_ == 0) Wait(Clock::time_point::max());
  }

  void SetPace(double fps) {
    period_ =
        fps > 0 && fps < 1e12
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
            : Clock::duration::zero();
  }

  void Show(const harness::FrameShown& frame) {
    shownImage_ = frame.window;
    Present();
    // The next frame goes into the other image: the viewer may draw this one again meanwhile.
    if (frame.window.pixels == images_[composing_].pixels.data()) composing_ ^= 1;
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
    presented_ = true;
    Tell(frame.closing);
  }

  // The window image on screen, in the view shown: the show's own picture is its top-left part.
  void Present() {
    if (!shownImage_.pixels) return;
    viewer::Picture picture;
    picture.rgb = shownImage_.pixels;
    picture.stride = static_cast<size_t>(shownImage_.width);
    picture.stays = true;
    const harness::ViewSize size = harness::SizeOf(view_);
    picture.width = size.width;
    picture.height = size.height;
    viewer::Present(window_, picture, ScalingNow());
  }

  viewer::Scaling ScalingNow() const {
    if (settings_.scaling) return *settings_.scaling;
    return viewer::IsFullscreen(window_) ? viewer::Scaling::Sharp : viewer::Scaling::Whole;
  }

  // The frame the player is on its way to: a run's or a jump's, else the one on screen.
  long Pending() const { return restartAt_ > 0 ? restartAt_ : goingTo_ > 0 ? goingTo_ : onScreen_; }

  void Tell(bool now) {
    if (!settings_.told) {
      Title(now);
      return;
    }
    State state;
    state.frame = onScreen_;
    state.at = at_;
    state.paused = paused_;
    state.presented = presented_;
    presented_ = false;
    state.window = shownImage_;
    state.outcome = failed_;
    if (failed_)
      state.kind = State::Failed;
    else if (ended_)
      state.kind = State::Ended;
    else if (Pending() != onScreen_) {
      state.kind = State::Seeking;
      state.target = Pending();
    } else {
      state.kind = paused_ ? State::Paused : State::Playing;
    }
    toldAt_ = Clock::now();
    settings_.told(state);
  }

  void Title(bool now) {
    if (!settings_.title) return;
    const Clock::time_point time = Clock::now();
    if (!now && !paused_ && time - titled_ < std::chrono::milliseconds(100)) return;
    titled_ = time;
    const std::string title = "Zelvane - frame " + std::to_string(onScreen_) + "/" +
                              std::to_string(ShowFrameCount) + (paused_ ? " - paused" : "");
    viewer::SetTitle(window_, title.c_str());
  }

  // A page's commands first, then the viewer's events; true when one did anything.
  bool TakeCommands() {
    bool took = false;
    Command command;
    while (!quit_ && settings_.commands && settings_.commands(command)) took |= Apply(command);
    return took;
  }

  void TakeWaiting() {
    TakeCommands();
    viewer::Event event;
    while (!quit_ && viewer::NextEvent(window_, event, 0)) Handle(event);
  }

  // Takes the viewer's events until `until`; returns after the first that changed anything.
  void Wait(Clock::time_point until) {
    for (;;) {
      if (TakeCommands()) return;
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
    return Act(ActionOf(event, settings_.where));
  }

  bool Apply(const Command& command) {
    switch (command.kind) {
      case Command::Act:
        return Act(command.action);
      case Command::Seek:
        Seek(command.frame);
        break;
      case Command::Pace:
        SetPace(command.fps);
        deadline_ = Clock::now();
        break;
      case Command::ShowView:
        view_ = command.view;
        Present();
        break;
      case Command::Run:
        paused_ = !command.playing;
        restartAt_ = Clamped(command.frame);
        break;
    }
    Tell(true);
    return true;
  }

  static long Clamped(long frame) { return std::max(1L, std::min(ShowFrameCount, frame)); }

  // On to a frame further on in this run, or the show again from its start up to it.
  void Seek(long frame) {
    frame = Clamped(frame);
    if (!ended_ && restartAt_ == 0 && (frame > at_ || frame == waiting_)) {
      start_ = goingTo_ = frame;
      showNow_ = true;
    } else {
      restartAt_ = frame;
    }
  }

  bool Act(Action action) {
    if (action == Action::None) return false;
    interrupted_ = true;
    if (ended_) {
      // After a page's closing picture or failed run: an input that plays starts the show again.
      switch (action) {
        case Action::Pause:
        case Action::Restart:
          paused_ = false;
          restartAt_ = 1;
          break;
        case Action::StepOn:
          if (!failed_) {
            paused_ = true;
            restartAt_ = 1;
          }
          break;
        default:
          Do(action);
          break;
      }
    } else {
      Do(action);
    }
    Tell(true);
    return true;
  }

  void Do(Action action) {
    switch (action) {
      case Action::Pause:
        paused_ = !paused_;
        if (!paused_) deadline_ = Clock::now();
        break;
      case Action::StepOn:
        paused_ = true;
        // On the way to a frame: to the one after it.
        if (restartAt_ > 0)
          restartAt_ = Clamped(restartAt_ + 1);
        else if (goingTo_ > 0)
          start_ = goingTo_ = Clamped(goingTo_ + 1);
        else
          showNow_ = true;
        break;
      case Action::StepBack:
        paused_ = true;
        if (Pending() > 1) restartAt_ = Pending() - 1;
        break;
      case Action::Restart:
        restartAt_ = 1;
        break;
      case Action::Fullscreen:
        SetFullscreen(!viewer::IsFullscreen(window_));
        break;
      case Action::Escape:
        if (!LeaveFullscreen()) quit_ = true;
        break;
      case Action::Quit:
        quit_ = true;
        break;
      case Action::LeaveOrPause:
        if (!LeaveFullscreen()) paused_ = true;
        break;
      case Action::LeaveAndPause:
        LeaveFullscreen();
        paused_ = true;
        break;
      case Action::None:
        break;
    }
  }

  // Full screen on or off, and the picture on screen scaled as it is there.
  void SetFullscreen(bool on) {
    viewer::SetFullscreen(window_, on);
    viewer::SetScaling(window_, ScalingNow());
  }

  // Out of full screen; false when not in it.
  bool LeaveFullscreen() {
    if (!viewer::IsFullscreen(window_)) return false;
    SetFullscreen(false);
    return true;
  }

  const Settings& settings_;
  viewer::Window* window_;
  harness::View view_;
  bool firstOfRun_ = true;
  Clock::time_point firstShownAt_{};
  double startGap_ = 0;
  Clock::duration period_{};
  Clock::time_point deadline_{}, titled_{}, toldAt_{};
  // The first frame shown in this run, the one a run or a jump goes to (0 once shown), the one
  // to start the next run from (0: no next run), the one on screen, the show's frame now and the
  // composed one waiting for its turn (0: none).
  long start_ = 1, goingTo_ = 0, restartAt_ = 0, onScreen_ = 0, at_ = 0, waiting_ = 0;
  bool paused_ = false, showNow_ = false, quit_ = false, interrupted_ = false;
  bool ended_ = false, presented_ = false;
  const harness::Outcome* failed_ = nullptr;
  bool pointerSeen_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  std::vector<Clock::time_point> times_;
  std::vector<long> numbers_;
  // Where frames are composed, in turn: the one on screen stays as it is (viewer::Picture::stays).
  harness::WindowImage images_[2] = {harness::ViewImage(harness::View::Window),
                                     harness::ViewImage(harness::View::Window)};
  int composing_ = 0;
  harness::Canvas shownImage_;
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
  request.title = settings.title;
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
  observer.composes = [&](long number) { return session.Composes(number); };
  observer.canvas = [&] { return session.Canvas(); };
  observer.shown = [&](const harness::FrameShown& frame) { return session.Shown(frame); };
  for (;;) {
    session.BeginRun();
    outcome.show = harness::RunShow({}, observer);
    outcome.code = outcome.show.code;
    if (outcome.code != 0 && settings.stays) session.Failed(outcome.show);
    if ((outcome.code != 0 && !settings.stays) || session.Quit() || !session.Restart()) break;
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
