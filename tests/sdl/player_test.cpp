// zelvane-kit play, the paced player, on a private Xvfb with and without openbox, on screens from
// 800 x 600 to 3840 x 2160: where the picture goes and how large, pixel for pixel against
// `zelvane-kit frame N` enlarged, what its keys and the pointer do, an unpaced run to its end;
// and before any window its command line, SDL2 loaded only for a window, no display said in one
// line. Every step waits for what it expects (the title, the screen), never for a fixed time.
#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "tests/sdl/on_xvfb.h"

namespace {

constexpr auto Patience = std::chrono::seconds(30);

struct Rect {
  int x, y, width, height;
};

// What the title says: "Zelvane - frame N/1930", " - paused" while paused.
struct Title {
  long frame = 0;
  bool paused = false;
};

class PlayerOnXvfb : public OnXvfb {
 protected:
  void Play(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    CopySampleShow();
    arguments.insert(arguments.begin(), {ZELVANE_KIT, "play"});
    StartShow(false, arguments, std::move(environment));
    const auto end = Clock::now() + Patience;
    while (!window_ && Clock::now() < end && show_->Running()) {
      window_ = FindClient(DefaultRootWindow(display_));
      if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(window_, 0u) << "no player window; stderr: " << show_->Errors();
    // Named before it is mapped: keys and looks wait until it is on the screen.
    XWindowAttributes a{};
    while (Clock::now() < end && show_->Running() &&
           !(XGetWindowAttributes(display_, window_, &a) && a.map_state == IsViewable))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(a.map_state, IsViewable) << "the player window never showed";
  }

  // The player's window, wherever a window manager put it (in a frame of its own).
  Window FindClient(Window under) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, under, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        found = TitleOf(children[i]).rfind("Zelvane - frame", 0) == 0 ? children[i]
                                                                      : FindClient(children[i]);
      if (children) XFree(children);
    }
    return found;
  }

  Title TitleNow() {
    static const std::regex pattern("Zelvane - frame ([0-9]+)/1930( - paused)?");
    std::smatch match;
    const std::string text = TitleOf(window_);
    Title title;
    if (std::regex_match(text, match, pattern)) {
      title.frame = std::stol(match[1]);
      title.paused = match[2].matched;
    }
    return title;
  }

  template <typename Test>
  Title AwaitTitle(Test test, const std::string& what) {
    const auto end = Clock::now() + Patience;
    Title title;
    while (Clock::now() < end && show_->Running()) {
      title = TitleNow();
      if (title.frame > 0 && test(title)) return title;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << what << ": the title says frame " << title.frame
                  << (title.paused ? ", paused" : "") << "; stderr: " << show_->Errors();
    return title;
  }

  void Xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // A key for the window; whether it arrived, the caller sees from its effect.
  void Key(const std::string& key) {
    const std::string command = "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " windowfocus " +
                                std::to_string(window_) + " key " + key + " 2>/dev/null";
    std::system(command.c_str());
  }
  // Presses the key until `done` holds, again when it has had no effect after a while: on a busy
  // machine a key sent as the window manager moves the focus may go nowhere.
  template <typename Done>
  void PressUntil(const std::string& key, Done done) {
    const auto end = Clock::now() + Patience;
    while (Clock::now() < end && show_->Running()) {
      Key(key);
      const auto again = Clock::now() + std::chrono::seconds(5);
      while (Clock::now() < again)
        if (done())
          return;
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Pauses the player, pressing Space until the title says so, and returns the frame it shows.
  long Pause() {
    AwaitTitle([](const Title&) { return true; }, "a frame in the title");
    for (int tries = 0; tries < 5 && !TitleNow().paused; ++tries) {
      Key("space");
      const auto end = Clock::now() + std::chrono::seconds(5);
      while (Clock::now() < end && !TitleNow().paused)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return AwaitTitle([](const Title& t) { return t.paused; }, "paused by Space").frame;
  }

  // The window image of frame `number` as `zelvane-kit frame` writes it.
  std::vector<uint8_t> Frame(long number) {
    const std::string file = (folder_ / ("frame-" + std::to_string(number) + ".png")).string();
    const std::string command =
        std::string(ZELVANE_KIT) + " frame " + std::to_string(number) + " " + file;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(ReadPicture(file, rgb, width, height, error)) << error;
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 790);
    return rgb;
  }

  // Where the window's inside is on the screen.
  Rect Inside() {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window_, &a);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return Rect{x, y, a.width, a.height};
  }

  // What is wrong with the screen inside `area`, which should show the `width` x `height` part
  // of `frame` (a 1024-pixel-wide RGB image) scaled into `placed` and black around it: nothing
  // when right. A whole enlargement must match pixel for pixel; any other size must give each
  // pixel a value between the least and the most of the picture pixels it covers.
  std::string ScreenProblems(const std::vector<uint8_t>& frame, int width, int height,
                             const Rect& area, const Rect& placed) {
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                             AllPlanes, ZPixmap);
    if (!shot) return "no screenshot";
    const bool whole = placed.width % width == 0 && placed.height % height == 0 &&
                       placed.width / width == placed.height / height;
    long wrong = 0, lit = 0;
    std::string first;
    for (int row = 0; row < area.height; ++row) {
      const auto* line = reinterpret_cast<const uint32_t*>(shot->data + row * shot->bytes_per_line);
      for (int col = 0; col < area.width; ++col) {
        const uint32_t pixel = line[col] & 0xFFFFFF;
        const int px = col - placed.x, py = row - placed.y;
        if (px < 0 || py < 0 || px >= placed.width || py >= placed.height) {
          lit += pixel != 0;
          continue;
        }
        // The picture pixels this one covers.
        const int x0 = static_cast<int>(static_cast<long long>(px) * width / placed.width);
        const int y0 = static_cast<int>(static_cast<long long>(py) * height / placed.height);
        const int x1 =
            whole ? x0
                  : std::min(width - 1,
                             static_cast<int>((static_cast<long long>(px + 1) * width - 1) /
                                              placed.width));
        const int y1 =
            whole ? y0
                  : std::min(height - 1,
                             static_cast<int>((static_cast<long long>(py + 1) * height - 1) /
                                              placed.height));
        bool fits = true;
        for (int shift = 0; shift < 24 && fits; shift += 8) {
          int least = 255, most = 0;
          for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
              const int v = frame[(static_cast<size_t>(y) * 1024 + x) * 3 + (2 - shift / 8)];
              least = std::min(least, v);
              most = std::max(most, v);
            }
          const int got = static_cast<int>(pixel >> shift & 0xFF);
          fits = got >= least && got <= most;
        }
        if (!fits && wrong++ == 0)
          first = "(" + std::to_string(col) + ", " + std::to_string(row) + ")";
      }
    }
    XDestroyImage(shot);
    if (!wrong && !lit) return "";
    return std::to_string(wrong) + " pixels of the picture wrong (the first at " + first + "), " +
           std::to_string(lit) + " not black around it";
  }

  void AwaitScreen(const std::vector<uint8_t>& frame, int width, int height, const Rect& area,
                   const Rect& placed, const std::string& what) {
    const auto end = Clock::now() + Patience;
    std::string problems = "not looked at";
    while (Clock::now() < end &&
           !(problems = ScreenProblems(frame, width, height, area, placed)).empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(problems, "") << what;
  }

  void Quit() {
    PressUntil("q", [&] { return !show_->Running(); });
    EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), 0) << show_->Errors();
  }

  Window window_ = 0;
};

// Where the picture goes, on which screen and with which options.
struct PlaceCase {
  const char* name;
  const char* screen;
  bool manager;
  std::vector<std::string> options;
  bool fullscreen;  // the picture placed on the whole screen, else in the window's inside
  int resizeWidth;  // the window resized first (0: not)
  int resizeHeight;
  Rect placed;  // where the picture goes in the screen or the inside
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

// clang-format off
const PlaceCase PlaceCases[] = {
    {"WindowAtOnce", "1280x1024x24", false, {}, false, 0, 0, {0, 0, 1024, 790}},
    {"WindowAtOnceWithOpenbox", "1280x1024x24", true, {}, false, 0, 0, {0, 0, 1024, 790}},
    {"ResizedWindowCentresItWithOpenbox", "1920x1080x24", true, {}, false, 1500, 1000,
     {238, 105, 1024, 790}},
    // --scaling whole keeps the exact pixels in full screen, black around them.
    {"ShowTwiceFullOn1080p", "1920x1080x24", false,
     {"--view", "show", "--fullscreen", "--scaling", "whole"}, true, 0, 0, {320, 60, 1280, 960}},
    {"ShowTwiceFullOn1080pWithOpenbox", "1920x1080x24", true,
     {"--view", "show", "--fullscreen", "--scaling", "whole"}, true, 0, 0, {320, 60, 1280, 960}},
    {"ShowFourTimesFullOn2160p", "3840x2160x24", false,
     {"--view", "show", "--fullscreen", "--scaling", "whole"}, true, 0, 0, {640, 120, 2560, 1920}},
    {"WindowTwiceFullOn2160pWithOpenbox", "3840x2160x24", true,
     {"--fullscreen", "--scaling", "whole"}, true, 0, 0, {896, 290, 2048, 1580}},
    // Without it full screen is filled, sharply; where a whole factor fills it, by that factor.
    {"WindowFillsFullOn1080p", "1920x1080x24", false, {"--fullscreen"}, true, 0, 0,
     {260, 0, 1400, 1080}},
    {"ShowFillsFullOn1080pWithOpenbox", "1920x1080x24", true, {"--view", "show", "--fullscreen"},
     true, 0, 0, {240, 0, 1440, 1080}},
    {"ShowTwiceFillsFullOn1280x1024", "1280x1024x24", false, {"--view", "show", "--fullscreen"},
     true, 0, 0, {0, 32, 1280, 960}},
    {"SharpFillWithOpenbox", "1280x1024x24", true, {"--fullscreen", "--scaling", "sharp"}, true, 0,
     0, {0, 18, 1280, 988}},
    {"ReducedOnASmallerScreen", "800x600x24", false, {"--fullscreen"}, true, 0, 0,
     {11, 0, 778, 600}},
};
// clang-format on

class PlayerPlacing : public PlayerOnXvfb, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  void SetUp() override {
    screen_ = GetParam().screen;
    windowManager_ = GetParam().manager;
    PlayerOnXvfb::SetUp();
  }
};

TEST_P(PlayerPlacing, ShowsTheFrameScaledWhereExpected) {
  const PlaceCase& c = GetParam();
  std::vector<std::string> options = {"--fps", "30"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  Play(options);
  if (HasFatalFailure()) return;
  if (c.resizeWidth)
    Xdotool("windowsize " + std::to_string(window_) + " " + std::to_string(c.resizeWidth) + " " +
            std::to_string(c.resizeHeight));
  const long frame = Pause();
  const bool show = std::find(c.options.begin(), c.options.end(), "show") != c.options.end();
  int width = 0, height = 0;
  sscanf(c.screen, "%dx%d", &width, &height);
  Rect area = c.fullscreen ? Rect{0, 0, width, height} : Inside();
  if (c.resizeWidth) {
    const auto end = Clock::now() + Patience;
    while (Clock::now() < end && (area.width != c.resizeWidth || area.height != c.resizeHeight)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      area = Inside();
    }
  }
  AwaitScreen(Frame(frame), show ? 640 : 1024, show ? 480 : 790, area, c.placed,
              "frame " + std::to_string(frame));
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerPlacing, ::testing::ValuesIn(PlaceCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The keys that switch full screen, each with and without a window manager: full screen covers
// the screen; Escape leaves it first, then quits.
struct FullscreenCase {
  const char* key;
  bool manager;
};

void PrintTo(const FullscreenCase& c, std::ostream* out) {
  *out << c.key << (c.manager ? " with openbox" : "");
}

class PlayerFullscreen : public PlayerOnXvfb, public ::testing::WithParamInterface<FullscreenCase> {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
    windowManager_ = GetParam().manager;
    PlayerOnXvfb::SetUp();
  }
  void AwaitInside(int width, int height, const std::string& what) {
    const auto end = Clock::now() + Patience;
    Rect inside = Inside();
    while (Clock::now() < end && (inside.width != width || inside.height != height)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      inside = Inside();
    }
    EXPECT_EQ(inside.width, width) << what;
    EXPECT_EQ(inside.height, height) << what;
    if (width == 1280) {
      EXPECT_EQ(inside.x, 0) << what;
      EXPECT_EQ(inside.y, 0) << what;
    }
  }
};

TEST_P(PlayerFullscreen, KeySwitchesItAndEscapeLeavesItBeforeQuitting) {
  Play({"--fps", "30"});
  if (HasFatalFailure()) return;
  const long frame = Pause();
  const std::string key = GetParam().key;
  PressUntil(key, [&] { return Inside().width == 1280; });
  AwaitInside(1280, 1024, key + " did not fill the screen");
  // Filled sharply, as full screen is by default.
  AwaitScreen(Frame(frame), 1024, 790, Rect{0, 0, 1280, 1024}, Rect{0, 18, 1280, 988},
              "full screen");
  PressUntil(key, [&] { return Inside().width == 1024; });
  AwaitInside(1024, 790, key + " again did not leave full screen");
  PressUntil(key, [&] { return Inside().width == 1280; });
  AwaitInside(1280, 1024, key + " a third time did not fill the screen");
  PressUntil("Escape", [&] { return Inside().width == 1024 || !show_->Running(); });
  AwaitInside(1024, 790, "Escape did not leave full screen");
  EXPECT_TRUE(show_->Running()) << "Escape in full screen quit";
  PressUntil("Escape", [&] { return !show_->Running(); });
  EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), 0) << show_->Errors();
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerFullscreen,
                         ::testing::Values(FullscreenCase{"F11", false},
                                           FullscreenCase{"F11", true}, FullscreenCase{"f", false},
                                           FullscreenCase{"alt+Return", true}),
                         [](const auto& c) {
                           std::string name = c.param.key;
                           name.erase(std::remove_if(name.begin(), name.end(),
                                                     [](char k) { return !std::isalnum(k); }),
                                      name.end());
                           return name + (c.param.manager ? "WithOpenbox" : "");
                         });

class PlayerKeys : public PlayerOnXvfb {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
    PlayerOnXvfb::SetUp();
  }
};

TEST_F(PlayerKeys, LeftGoesBackAFrameAndHomeToTheStart) {
  Play({"--fps", "60"});
  if (HasFatalFailure()) return;
  AwaitTitle([](const Title& t) { return t.frame >= 5; }, "frame 5");
  const long frame = Pause();
  PressUntil("Left", [&] { return TitleNow().frame != frame; });
  AwaitTitle([&](const Title& t) { return t.paused && t.frame == frame - 1; }, "Left");
  AwaitScreen(Frame(frame - 1), 1024, 790, Inside(), Rect{0, 0, 1024, 790}, "after Left");
  PressUntil("Left", [&] { return TitleNow().frame != frame - 1; });
  AwaitTitle([&](const Title& t) { return t.paused && t.frame == frame - 2; }, "Left again");
  PressUntil("Right", [&] { return TitleNow().frame != frame - 2; });
  AwaitTitle([&](const Title& t) { return t.paused && t.frame == frame - 1; }, "Right");
  PressUntil("Home", [&] { return TitleNow().frame != frame - 1; });
  AwaitTitle([](const Title& t) { return t.paused && t.frame == 1; }, "Home");
  AwaitScreen(Frame(1), 1024, 790, Inside(), Rect{0, 0, 1024, 790}, "after Home");
  Quit();
}

// Keys that come while the player runs the show again up to a frame count from that frame, not
// from the one still on screen: each Left one further back, a Right one on from it. Far into the
// show, so that running it again takes longer than the keys take to come.
TEST_F(PlayerKeys, KeysOnTheWayBackCountFromTheFrameSought) {
  Play({"--fps", "60", "--from", "1800"});
  if (HasFatalFailure()) return;
  long frame = Pause();
  const struct {
    const char* keys;
    long moves;
  } cases[] = {{"Left Left Left", -3}, {"Left Left Right", -1}, {"Left Right", 0}};
  for (const auto& c : cases) {
    Key(c.keys);
    frame += c.moves;
    AwaitTitle([&](const Title& t) { return t.paused && t.frame == frame; }, c.keys);
  }
  AwaitScreen(Frame(frame), 1024, 790, Inside(), Rect{0, 0, 1024, 790}, "after the keys");
  Quit();
}

TEST_F(PlayerKeys, AClickPausesAndResumes) {
  Play({"--fps", "60"});
  if (HasFatalFailure()) return;
  AwaitTitle([](const Title&) { return true; }, "a frame in the title");
  const std::string window = std::to_string(window_);
  Xdotool("mousemove --window " + window + " 500 400 click 1");
  const long frame = AwaitTitle([](const Title& t) { return t.paused; }, "click").frame;
  Xdotool("mousemove --window " + window + " 500 400 click 1");
  AwaitTitle([&](const Title& t) { return !t.paused && t.frame > frame; }, "second click");
  Quit();
}

TEST_F(PlayerKeys, LoopStartsAgainAfterTheClosingPicture) {
  // From near the end, so that the closing picture comes soon even under the sanitizers.
  Play({"--fps", "0", "--loop", "--from", "1900"});
  if (HasFatalFailure()) return;
  const Title first = AwaitTitle([](const Title&) { return true; }, "a frame in the title");
  EXPECT_GE(first.frame, 1900) << "--from 1900 started earlier";
  AwaitTitle([](const Title& t) { return t.frame == 1930; }, "the closing picture");
  AwaitTitle([](const Title& t) { return t.frame < 1900; }, "the show again from its start");
  EXPECT_TRUE(show_->Running());
  Quit();
}

// Paused, the frame stays; each right arrow adds one, also two sent at once; Space resumes;
// Escape quits with 0.
TEST_F(PlayerKeys, SpacePausesRightStepsAndEscapeQuits) {
  Play({"--fps", "30", "--scale", "1"});
  if (HasFatalFailure()) return;
  const long paused = Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(TitleNow().frame, paused) << "the frame moved while paused";
  PressUntil("Right", [&] { return TitleNow().frame != paused; });
  AwaitTitle([&](const Title& t) { return t.paused && t.frame == paused + 1; },
             "Right did not step one frame");
  Key("Right Right");
  AwaitTitle([&](const Title& t) { return t.paused && t.frame == paused + 3; },
             "two more steps did not add two");
  PressUntil("space", [&] { return !TitleNow().paused; });
  AwaitTitle([&](const Title& t) { return !t.paused && t.frame > paused + 3; },
             "Space did not resume, or frames do not advance");
  PressUntil("Escape", [&] { return !show_->Running(); });
  EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), 0) << show_->Errors();
}

// As fast as it goes: the title reaches the closing frame, then the player ends by itself with 0;
// SDL2 is loaded as its window opens.
TEST_F(PlayerKeys, AnUnpacedRunReachesTheClosingPictureAndEnds) {
  Play({"--fps", "0"}, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (folder_ / "loaded").string()});
  if (HasFatalFailure()) return;
  AwaitTitle([](const Title& t) { return t.frame == 1930; }, "the closing frame in the title");
  EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(60)), 0) << show_->Errors();
  std::string loaded;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().rfind("loaded.", 0) == 0) loaded += ReadText(entry.path());
  EXPECT_NE(loaded.find("file=libSDL2-2.0.so.0 [0];  dynamically loaded"), std::string::npos)
      << "play did not load SDL2 on opening its window";
}

// Too large for the 1280 x 1024 screen: the largest whole scale that fits, and a line saying so.
TEST_F(PlayerKeys, AScaleTooLargeForTheScreenPlaysSmallerAndSaysSo) {
  Play({"--fps", "30", "--scale", "3"});
  if (HasFatalFailure()) return;
  // Once a frame is in the title, the window has been given its size.
  AwaitTitle([](const Title&) { return true; }, "a frame in the title");
  const Rect inside = Inside();
  EXPECT_EQ(inside.width, 1024);
  EXPECT_EQ(inside.height, 790);
  EXPECT_TRUE(std::regex_search(
      show_->Errors(),
      std::regex("--scale 3 makes the window larger than the screen.*playing at --scale 1")))
      << show_->Errors();
  Quit();
}

// A display, but SDL told to use a driver that shows nothing: refused as without one.
TEST_F(PlayerKeys, ADriverThatShowsNothingIsRefused) {
  CopySampleShow();
  StartShow(false, {ZELVANE_KIT, "play", "--fps", "0"}, {"SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), 3);
  EXPECT_NE(show_->Errors().find(
                "cannot open a window: no display here (SDL's video driver is 'offscreen')"),
            std::string::npos)
      << show_->Errors();
}

}  // namespace

namespace {

// The X server going away while a window is open (the display closed, the session ended): the
// program ends at once with one line saying so, however far it got. Each case kills the server
// at another moment after the window came up.
struct LostDisplayCase {
  bool player;  // zelvane-kit play, else zelvane
  int round;
};

void PrintTo(const LostDisplayCase& c, std::ostream* out) {
  *out << (c.player ? "play" : "zelvane") << " round " << c.round;
}

class LostDisplay : public PlayerOnXvfb, public ::testing::WithParamInterface<LostDisplayCase> {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
    PlayerOnXvfb::SetUp();
  }
};

TEST_P(LostDisplay, EndsPromptlyWithALineSayingSo) {
  const LostDisplayCase& c = GetParam();
  if (c.player) {
    Play({"--fps", "60"});
    if (HasFatalFailure()) return;
  } else {
    CopySampleShow();
    StartShow();
    ASSERT_NE(FindWindow("Zelvane"), 0u) << show_->Errors();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(37 * c.round));
  // Our own connection goes first, so that only the program under test meets the dead server.
  xvfb_.Kill();
  display_ = nullptr;
  const auto started = Clock::now();
  const int code = show_->WaitForEnd(std::chrono::seconds(20));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_NE(code, -1) << "still running 20 s after the display went; stderr: " << show_->Errors();
  const std::string program = c.player ? "zelvane-kit play" : "zelvane";
  // The show may have ended by itself first (zelvane is over in seconds).
  if (code == 0 && !c.player) return;
  EXPECT_EQ(code, c.player ? 3 : 1) << show_->Errors();
  const std::regex last("([\\s\\S]*\n)?" + program +
                        ": the display was lost; the window is gone\n");
  EXPECT_TRUE(std::regex_match(show_->Errors(), last)) << show_->Errors();
  std::printf("%s ended %.3f s after its display\n", program.c_str(), seconds);
}

std::vector<LostDisplayCase> LostDisplayCases() {
  std::vector<LostDisplayCase> cases;
  for (bool player : {false, true})
    for (int round = 0; round < 8; ++round) cases.push_back({player, round});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KilledServer, LostDisplay, ::testing::ValuesIn(LostDisplayCases()),
                         [](const auto& c) {
                           return std::string(c.param.player ? "Play" : "Zelvane") +
                                  std::to_string(c.param.round);
                         });

}  // namespace

namespace {

// Before any window: play's command line checked, SDL2 neither linked with the kit nor loaded by
// its other commands, and without a display one line saying so.
class PlayWithoutAWindow : public SampleShowFolder {};

TEST_F(PlayWithoutAWindow, HelpAndRefusedOptions) {
  const KitResult help = RunKit({"play", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: zelvane-kit play", 0), 0u) << help.out;
  for (const char* bad : {"--fps -1", "--fps 1001", "--scale 0", "--window"})
    EXPECT_EQ(RunKitWords(std::string("play ") + bad).code, 2) << bad;
  // Words the option table does not list are refused by the reader, before play looks at them.
  const struct {
    const char* arguments;
    const char* line;
  } words[] = {
      {"--view all", "--view must be window or show, not 'all'"},
      {"--view=shows", "--view must be window or show, not 'shows'; did you mean 'show'?"},
      {"--scaling smooth", "--scaling must be whole or sharp, not 'smooth'"},
      {"--scaling Sharp", "--scaling must be whole or sharp, not 'Sharp'; did you mean 'sharp'?"},
  };
  for (const auto& c : words) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(std::string("play ") + c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, std::string("zelvane-kit play: ") + c.line + "\n");
  }
}

// SDL2 and what it brings (X11, Wayland, sound, the session bus) come only with a window.
TEST_F(PlayWithoutAWindow, OtherCommandsNeitherLinkNorLoadSdl) {
  const std::regex windowing(
      "libSDL2|libX11|libxcb|libwayland|libpulse|libasound|libdbus|libsystemd");
  std::string linked;
  if (FILE* ldd = popen(("ldd " + std::string(ZELVANE_KIT)).c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, ldd)) > 0;) linked.append(buffer, n);
    pclose(ldd);
  }
  ASSERT_NE(linked, "");
  EXPECT_FALSE(std::regex_search(linked, windowing)) << "zelvane-kit is linked with:\n" << linked;

  ChildLaunch trace;
  trace.command = {ZELVANE_KIT, "trace"};
  trace.environment = {"LD_DEBUG=files"};
  trace.errors = (folder_ / "loading.txt").string();
  Child run(trace);
  EXPECT_EQ(run.WaitForEnd(std::chrono::seconds(60)), 0);
  const std::string log = run.Errors();
  const std::regex loading("file=([^ ]+) \\[0\\];  generating link map");
  std::string loaded;
  for (auto at = std::sregex_iterator(log.begin(), log.end(), loading);
       at != std::sregex_iterator(); ++at)
    loaded += (*at)[1].str() + " ";
  EXPECT_NE(loaded, "") << "no libraries seen loading; LD_DEBUG said: " << log.substr(0, 500);
  EXPECT_FALSE(std::regex_search(loaded, windowing)) << "zelvane-kit trace loads: " << loaded;
}

// No display: one line saying so and exit 3, also when SDL is told to use a driver that shows
// nothing.
TEST_F(PlayWithoutAWindow, NoDisplayIsOneLineAndExitThree) {
  for (const char* driver : {"", "offscreen", "dummy"}) {
    SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + driver);
    ChildLaunch play;
    play.command = {ZELVANE_KIT, "play", "--fps", "0"};
    play.environment = {"DISPLAY", "WAYLAND_DISPLAY",
                        *driver ? std::string("SDL_VIDEODRIVER=") + driver : "SDL_VIDEODRIVER"};
    play.errors = (folder_ / "errors.txt").string();
    Child run(play);
    EXPECT_EQ(run.WaitForEnd(std::chrono::seconds(20)), 3);
    const std::string errors = run.Errors();
    EXPECT_TRUE(
        std::regex_match(errors, std::regex("zelvane-kit play: cannot open a window[^\n]*\n")))
        << errors;
  }
}

}  // namespace
