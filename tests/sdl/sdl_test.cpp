// zelvane in its SDL window on a private Xvfb: where the window is, that what it shows is the
// headless show's frames, and each way the show ends. The program runs as a child process; the
// tests pause it with SIGSTOP whenever they look, so every look is at a settled window.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "harness/window_image.h"
#include "image/surface.h"
#include "show/show.h"
#include "tests/fixtures.h"
#include "tests/sdl/on_xvfb.h"

using namespace std::chrono_literals;

namespace {

uint32_t Crc(const std::vector<uint32_t>& image) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                     reinterpret_cast<const Bytef*>(image.data()),
                                     static_cast<uInt>(image.size() * sizeof(uint32_t))));
}

// The parts of the window one picture of it is checked by: the main image and the visible parts
// of the right-hand and the lower background copies.
struct Region {
  int x, y, width, height;
};
constexpr Region MainPart{0, 0, 640, 480}, RightPart{640, 0, 384, 480}, LowerPart{0, 480, 640, 310};

// What the headless show presents, as checksums of the 0x00RRGGBB images of those parts.
struct HeadlessShow {
  std::vector<uint32_t> main;  // one per frame; the last is the closing picture after a normal end
  std::set<uint32_t> right, lower;
  int exitCode = -1;
};

HeadlessShow RunHeadless() {
  HeadlessShow show;
  harness::WindowImage window(ShowWindowWidth, ShowWindowHeight);
  auto part = [&](const Region& r) {
    std::vector<uint32_t> image;
    for (int row = r.y; row < r.y + r.height; ++row) {
      const uint32_t* line = window.pixels.data() + static_cast<size_t>(row) * window.width + r.x;
      image.insert(image.end(), line, line + r.width);
    }
    return Crc(image);
  };
  harness::FrameObserver observer;
  observer.canvas = [&] { return window.AsCanvas(); };
  observer.shown = [&](const harness::FrameShown&) {
    show.main.push_back(part(MainPart));
    show.right.insert(part(RightPart));
    show.lower.insert(part(LowerPart));
    return true;
  };
  ::testing::internal::CaptureStderr();
  show.exitCode = harness::RunShow({}, observer).code;
  ::testing::internal::GetCapturedStderr();
  return show;
}

// What a window manager sends when the user closes the window.
void CloseWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

// The show window's tests look at the parts of its picture.
class ShowOnXvfb : public OnXvfb {
 protected:
  // The checksums of the three parts in a picture of the window; `black` when the main part
  // has nothing on it yet.
  struct Look {
    uint32_t main = 0, right = 0, lower = 0;
    bool black = true;
  };
  Look LookAt(Window window) {
    Look look;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) return look;
    XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width),
                             static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!shot) return look;
    EXPECT_EQ(shot->red_mask, 0xFF0000u);
    EXPECT_EQ(shot->green_mask, 0x00FF00u);
    EXPECT_EQ(shot->blue_mask, 0x0000FFu);
    auto part = [&](const Region& r) {
      std::vector<uint32_t> image(static_cast<size_t>(r.width) * r.height);
      for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col)
          image[static_cast<size_t>(row) * r.width + col] =
              static_cast<uint32_t>(XGetPixel(shot, r.x + col, r.y + row)) & 0xFFFFFFu;
      return image;
    };
    const std::vector<uint32_t> main = part(MainPart);
    for (uint32_t pixel : main) look.black = look.black && pixel == 0;
    look.main = Crc(main);
    look.right = Crc(part(RightPart));
    look.lower = Crc(part(LowerPart));
    XDestroyImage(shot);
    return look;
  }
};

using SdlWindow = ShowOnXvfb;

TEST_F(SdlWindow, ShowsTheHeadlessFramesAtTheTopLeftAndEndsOnTheCross) {
  CopySampleShow();
  const HeadlessShow expected = RunHeadless();
  ASSERT_EQ(expected.exitCode, 0);
  std::map<uint32_t, size_t> frameOf;
  for (size_t i = expected.main.size(); i-- > 0;) frameOf[expected.main[i]] = i + 1;

  Child& show = StartShow();
  const Window window = FindWindow("Zelvane");
  ASSERT_NE(window, 0u) << "no window titled Zelvane; stderr: " << show.Errors();
  ASSERT_TRUE(show.Pause());

  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &a));
  EXPECT_EQ(a.width, 1024);
  EXPECT_EQ(a.height, 790);
  int left = -1, top = -1;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);

  // Let it run in short bursts, each shorter than the closing picture's wait, and look in between.
  std::set<size_t> seen;
  bool cross = false;
  int looks = 0, wrong = 0;
  const auto end = Clock::now() + 150s;
  do {
    const Look look = LookAt(window);
    if (!look.black) {
      ++looks;
      const auto frame = frameOf.find(look.main);
      const bool known = frame != frameOf.end() && expected.right.count(look.right) &&
                         expected.lower.count(look.lower);
      if (!known && ++wrong <= 3)
        ADD_FAILURE() << "look " << looks << ": main " << (frame != frameOf.end())
                      << ", right copy " << expected.right.count(look.right) << ", lower copy "
                      << expected.lower.count(look.lower) << " (1 = one of the headless frames)";
      if (frame != frameOf.end()) seen.insert(frame->second);
      cross = cross || look.main == expected.main.back();
    }
    show.Resume();
    std::this_thread::sleep_for(25ms);
  } while (show.Pause() && Clock::now() < end);

  EXPECT_EQ(wrong, 0) << "of " << looks << " looks";
  EXPECT_GE(seen.size(), 3u) << "the window should move on from frame to frame";
  EXPECT_TRUE(cross) << "never saw the closing picture; last frame seen " << *seen.rbegin();
  EXPECT_EQ(show.WaitForEnd(10s), 0);
  EXPECT_EQ(show.Errors(), "");
}

struct ReportCase {
  const char* missing;
  size_t framesBefore;  // frames presented before the failing load
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << "without " << c.missing;
}

class SdlReport : public ShowOnXvfb, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SdlReport, ShowsTheBoxThenExitsOneWithTheTextOnStandardError) {
  CopySampleShow();
  fs::remove(folder_ / GetParam().missing);
  const HeadlessShow expected = RunHeadless();
  ASSERT_EQ(expected.exitCode, 1);
  ASSERT_EQ(expected.main.size(), GetParam().framesBefore);

  Child& show = StartShow();
  const Window box = FindWindow("Anwendungsfehler");
  ASSERT_NE(box, 0u) << "no report box; stderr: " << show.Errors();
  EXPECT_TRUE(show.Running()) << "the program must wait for the box to be closed";
  const std::regex report(
      "Exception EInOutError in Modul zelvane bei [0-9A-F]{8}\\.\nDatei nicht gefunden\\.\n");
  EXPECT_TRUE(std::regex_match(show.Errors(), report)) << show.Errors();
  if (GetParam().framesBefore > 0) {
    // The window keeps the frame that came before the failing turn; no later frame ran.
    const Window window = FindWindow("Zelvane");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(LookAt(window).main, expected.main.back());
  }

  const std::string press = "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " key --window " +
                            std::to_string(box) + " Return";
  ASSERT_EQ(std::system(press.c_str()), 0);
  EXPECT_EQ(show.WaitForEnd(10s), 1);
  EXPECT_TRUE(std::regex_match(show.Errors(), report)) << "the report once, nothing else";
}

INSTANTIATE_TEST_SUITE_P(MissingShape, SdlReport,
                         ::testing::Values(ReportCase{"quorl.frm", 0},     // at start-up
                                           ReportCase{"kreis.frm", 255}),  // at the first turn
                         [](const auto& c) { return std::string(c.param.missing).substr(0, 5); });

// A signal while the box is up ends the program at once, killed by it as the shell expects
// (128 + the signal), rather than becoming a quit event that nobody reads until the box goes.
struct SignalCase {
  const char* name;
  int number;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SdlReportSignal : public ShowOnXvfb, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SdlReportSignal, EndsTheProgramAtOnceWhileTheBoxIsUp) {
  for (const char* missing : {"quorl.frm", "kreis.frm"}) {  // before the window, and after it
    SCOPED_TRACE(missing);
    CopySampleShow();
    fs::remove(folder_ / missing);
    Child& show = StartShow();
    ASSERT_NE(FindWindow("Anwendungsfehler", std::chrono::seconds(60)), 0u)
        << "no report box; stderr: " << show.Errors();
    show.Signal(GetParam().number);
    EXPECT_EQ(show.WaitForEnd(10s), 128 + GetParam().number);
    EXPECT_FALSE(show.Running());
  }
}

INSTANTIATE_TEST_SUITE_P(Signal, SdlReportSignal,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Interrupt", SIGINT}),
                         [](const auto& c) { return std::string(c.param.name); });

struct EndingCase {
  const char* name;
  void (*act)(Display* display, Child& show, Window window);
};

void PrintTo(const EndingCase& c, std::ostream* out) {
  *out << c.name;
}

class SdlEnding : public ShowOnXvfb, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SdlEnding, EndsTheShowAtOnceWithExitZero) {
  // Without mirevan.frm a show that carried on would end at its fourth turn (frame 1,020) with
  // the report, long after the few messages ahead of the request.
  CopySampleShow();
  fs::remove(folder_ / "mirevan.frm");
  Child& show = StartShow();
  const Window window = FindWindow("Zelvane");
  ASSERT_NE(window, 0u) << "no window titled Zelvane; stderr: " << show.Errors();
  ASSERT_TRUE(show.Pause());
  GetParam().act(display_, show, window);
  show.Resume();
  EXPECT_EQ(show.WaitForEnd(20s), 0);
  EXPECT_EQ(show.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Request, SdlEnding,
    ::testing::Values(
        EndingCase{"CloseTheWindow",
                   [](Display* display, Child&, Window window) { CloseWindow(display, window); }},
        // SDL turns the interrupt into its quit event, the show's WM_QUIT.
        EndingCase{"Interrupt", [](Display*, Child& show, Window) { show.Signal(SIGINT); }}),
    [](const auto& c) { return std::string(c.param.name); });

// The original reads no command line: whatever follows its name, the show starts as ever.
TEST_F(SdlWindow, ReadsNoCommandLine) {
  CopySampleShow();
  for (const char* argument : {"--help", "--version", "-C"}) {
    SCOPED_TRACE(argument);
    Child& show = StartShow(false, {ZELVANE_PROGRAM, argument, "/nowhere"});
    const Window window = FindWindow("Zelvane");
    ASSERT_NE(window, 0u) << "no window titled Zelvane; stderr: " << show.Errors();
    CloseWindow(display_, window);
    EXPECT_EQ(show.WaitForEnd(20s), 0);
    EXPECT_EQ(show.Errors(), "");
  }
}

// No X server at all: no window can be shown, and the program says so instead of crashing.
struct NoDisplayCase {
  const char* name;
  const char* videoDriver;  // nullptr: whatever SDL falls back to
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class SdlNoDisplay : public ScratchFolder, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(SdlNoDisplay, SaysSoInOneLineAndExitsOne) {
  CopySampleShow();
  const char* driver = GetParam().videoDriver;
  Child show(ShowLaunch(folder_, {"DISPLAY", "WAYLAND_DISPLAY",
                                  driver ? std::string("SDL_VIDEODRIVER=") + driver
                                         : std::string("SDL_VIDEODRIVER")}));
  EXPECT_EQ(show.WaitForEnd(20s), 1);
  const std::string errors = show.Errors();
  // Libraries may add their own notes before it; ours is one whole line, and the last.
  const std::regex last("([\\s\\S]*\n)?zelvane: no display to show the window on \\([^\n]+\\)\n");
  EXPECT_TRUE(std::regex_match(errors, last)) << errors;
}

INSTANTIATE_TEST_SUITE_P(Unset, SdlNoDisplay,
                         ::testing::Values(NoDisplayCase{"AnyDriver", nullptr},
                                           NoDisplayCase{"X11Asked", "x11"}),
                         [](const auto& c) { return std::string(c.param.name); });

// Standard error closed at start: the report must not go into the X connection, which would
// take its number, and the program must end once the box is closed.
TEST_F(SdlWindow, ClosedStandardErrorStillEndsAfterTheReportBox) {
  CopySampleShow();
  fs::remove(folder_ / "quorl.frm");
  Child& show = StartShow(true);
  const Window box = FindWindow("Anwendungsfehler");
  ASSERT_NE(box, 0u) << "no report box";
  const std::string press = "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " key --window " +
                            std::to_string(box) + " Return";
  ASSERT_EQ(std::system(press.c_str()), 0);
  EXPECT_EQ(show.WaitForEnd(10s), 1);
}

// Screens of other depths: where SDL can draw (16, 24 and 30 bits) the window shows the show;
// where it cannot (8 bits, a palette), one line says why and the program ends with 1.
struct DepthCase {
  int depth;
  bool draws;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
  *out << c.depth << " bits";
}

class SdlDepth : public OnXvfb, public ::testing::WithParamInterface<DepthCase> {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x" + std::to_string(GetParam().depth);
    OnXvfb::SetUp();
  }
  // Pixels of the main image's part that are not black, whatever the visual's layout, as the
  // screen shows them (a window drawn through OpenGL holds nothing of its own to read).
  long LitPixels(Window window) {
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), left + MainPart.x,
                             top + MainPart.y, static_cast<unsigned>(MainPart.width),
                             static_cast<unsigned>(MainPart.height), AllPlanes, ZPixmap);
    if (!shot) return 0;
    long lit = 0;
    for (int row = 0; row < MainPart.height; ++row)
      for (int col = 0; col < MainPart.width; ++col) lit += XGetPixel(shot, col, row) != 0;
    XDestroyImage(shot);
    return lit;
  }
};

TEST_P(SdlDepth, DrawsTheShowOrSaysWhyNot) {
  CopySampleShow();
  Child& show = StartShow();
  if (!GetParam().draws) {
    EXPECT_EQ(show.WaitForEnd(30s), 1);
    const std::regex last("([\\s\\S]*\n)?zelvane: cannot draw in the window \\([^\n]+\\)\n");
    EXPECT_TRUE(std::regex_match(show.Errors(), last)) << show.Errors();
    return;
  }
  const Window window = FindWindow("Zelvane");
  ASSERT_NE(window, 0u) << "no window titled Zelvane; stderr: " << show.Errors();
  long lit = 0;
  const auto end = Clock::now() + 60s;
  while (show.Running() && Clock::now() < end && (lit = LitPixels(window)) < 1000)
    std::this_thread::sleep_for(20ms);
  EXPECT_GE(lit, 1000) << "the window stayed black";
  // SDL's quit event, the show's WM_QUIT: it ends the show after its frame.
  show.Signal(SIGINT);
  EXPECT_EQ(show.WaitForEnd(30s), 0);
  EXPECT_EQ(show.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, SdlDepth,
                         ::testing::Values(DepthCase{16, true}, DepthCase{24, true},
                                           DepthCase{30, true}, DepthCase{8, false}),
                         [](const auto& c) { return std::to_string(c.param.depth) + "Bits"; });

}  // namespace
