// The windows under unkind conditions: no display where DISPLAY points, a window destroyed by
// another client, a window manager gone without a word, a window made larger than any surface
// and then small again. Each ends in the program's own line and code, or carries on as it should.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/sdl/on_xvfb.h"

namespace {

constexpr auto Patience = std::chrono::seconds(30);

// A display number no server of these tests uses.
constexpr const char* MissingDisplay = ":64999";

// --- no display where the environment says ----------------------------------------------------

struct NoDisplayCase {
  const char* name;
  const char* display;  // DISPLAY, null for unset
  const char* wayland;  // WAYLAND_DISPLAY, null for unset
  const char* says;     // after "PROGRAM: " and the program's own words
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class NoDisplay : public ScratchFolder, public ::testing::WithParamInterface<NoDisplayCase> {};

// One line from each program, naming the display it could not open, and no library's note before
// it (libwayland's about XDG_RUNTIME_DIR, when no compositor could be there anyway).
TEST_P(NoDisplay, EachProgramNamesTheDisplayInItsOneLine) {
  CopySampleShow();
  const NoDisplayCase& c = GetParam();
  const struct {
    std::vector<std::string> command;
    int code;
    std::string line;  // the whole of standard error, but for the reason
  } programs[] = {
      {{ZELVANE_PROGRAM}, 1, "zelvane: no display to show the window on (REASON)\n"},
      {{ZELVANE_KIT, "play"},
       3,
       "zelvane-kit play: cannot open a window: no display here (REASON); run it from a desktop "
       "session, or 'zelvane-kit trace' without one\n"},
#ifdef ZELVANE_SAVER
      {{ZELVANE_SAVER, "--folder", folder_.string()},
       3,
       "zelvane-saver: no display here (REASON)\n"},
#endif
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.command[0]);
    const auto set = [](const char* name, const char* value) {
      return value ? std::string(name) + "=" + value : std::string(name);
    };
    Child run(ShowLaunch(folder_,
                         {set("DISPLAY", c.display), set("WAYLAND_DISPLAY", c.wayland),
                          "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"},
                         false, program.command));
    EXPECT_EQ(run.WaitForEnd(std::chrono::seconds(30)), program.code);
    std::string line = program.line;
    line.replace(line.find("REASON"), 6, c.says);
    EXPECT_EQ(run.Errors(), line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"DisplayNamesNoServer", MissingDisplay, nullptr,
                      "the display ':64999' in DISPLAY cannot be opened"},
        NoDisplayCase{"BothNameNone", MissingDisplay, "wayland-64999",
                      "neither the display ':64999' in DISPLAY nor the display 'wayland-64999' in "
                      "WAYLAND_DISPLAY can be opened"},
        NoDisplayCase{"NeitherSet", nullptr, nullptr,
                      "neither DISPLAY nor WAYLAND_DISPLAY is set"}),
    [](const auto& c) { return std::string(c.param.name); });

// --- windows that go or change under the program ------------------------------------------------

class WindowFaults : public OnXvfb {
 protected:
  // The program's window once it is on the screen (its title starts with `title`), wherever a
  // window manager put it.
  Window AwaitWindow(const std::string& title) {
    const auto end = Clock::now() + Patience;
    Window found = 0;
    XWindowAttributes a{};
    while (Clock::now() < end && show_->Running()) {
      if (!found) found = FindTitled(DefaultRootWindow(display_), title);
      if (found && XGetWindowAttributes(display_, found, &a) && a.map_state == IsViewable)
        return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no window titled " << title << "; stderr: " << show_->Errors();
    return 0;
  }

  Window FindTitled(Window under, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, under, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        found = TitleOf(children[i]).rfind(title, 0) == 0 ? children[i]
                                                          : FindTitled(children[i], title);
      if (children) XFree(children);
    }
    return found;
  }

  void Xdotool(const std::string& arguments) {
    const std::string command =
        "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " " + arguments + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  XWindowAttributes Attributes(Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    return a;
  }

  // The program's resident memory in MB, from the system's account of it.
  long ResidentMegabytes() {
    const std::string status = ReadText("/proc/" + std::to_string(show_->Pid()) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6) / 1024;
  }
};

// Another client destroys the program's window while it draws: the program's own line, and the
// code it ends with when its display is lost, not Xlib's report and exit 1.
TEST_F(WindowFaults, AWindowDestroyedByAnotherClientEndsInTheProgramsLine) {
  CopySampleShow();
  const struct {
    std::vector<std::string> command;
    const char* title;
    int code;
    std::string program;
  } cases[] = {
      {{ZELVANE_KIT, "play", "--fps", "60"}, "Zelvane - frame", 3, "zelvane-kit play"},
      {{ZELVANE_PROGRAM}, "Zelvane", 1, "zelvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    StartShow(false, c.command);
    const Window window = AwaitWindow(c.title);
    ASSERT_NE(window, 0u);
    XDestroyWindow(display_, window);
    XSync(display_, False);
    EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), c.code) << show_->Errors();
    const std::regex line(c.program +
                          ": the window is gone or cannot be drawn in \\(X error: [^\n]+\\)\n");
    EXPECT_TRUE(std::regex_match(show_->Errors(), line)) << show_->Errors();
  }
}

// A window made larger than any surface SDL can make (xdotool windowsize 32767 32767) and then
// small again: the player goes on in the same window, draws only the picture meanwhile, and gives
// back what the large window took. It aborted in xcb, through SDL's renderer fallback, which had
// also made the window anew.
TEST_F(WindowFaults, AWindowTooLargeForASurfaceAndSmallAgainIsDrawnOn) {
  CopySampleShow();
  StartShow(false, {ZELVANE_KIT, "play", "--fps", "30"});
  const Window window = AwaitWindow("Zelvane - frame");
  ASSERT_NE(window, 0u);
  const auto frameShown = [&] {
    const std::string title = TitleOf(window);
    return title.empty() ? 0L : std::atol(title.c_str() + std::strlen("Zelvane - frame "));
  };
  // Until the window is `width` wide and the player has drawn two more frames in it.
  const auto awaitDrawnAt = [&](int width, int height, const char* what) {
    const auto end = Clock::now() + Patience;
    XWindowAttributes a = Attributes(window);
    while (Clock::now() < end && show_->Running() && (a.width != width || a.height != height)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      a = Attributes(window);
    }
    EXPECT_EQ(a.width, width) << what;
    const long seen = frameShown();
    while (Clock::now() < end && show_->Running() && frameShown() < seen + 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(frameShown(), seen + 2) << what << ": the player stopped; " << show_->Errors();
  };
  const long before = ResidentMegabytes();
  Xdotool("windowsize " + std::to_string(window) + " 32767 32767");
  awaitDrawnAt(32767, 32767, "made large");
  const long large = ResidentMegabytes();
  // Its middle on the screen, where the picture is.
  Xdotool("windowmove " + std::to_string(window) + " -15743 -15988");
  Xdotool("windowsize " + std::to_string(window) + " 1024 790");
  awaitDrawnAt(1024, 790, "small again");
  const long after = ResidentMegabytes();
  std::printf("play's resident memory: %ld MB, %ld MB while 32767 x 32767, %ld MB after\n", before,
              large, after);
  // A surface of the screen's size at most, not the window's.
  EXPECT_LT(large, before + 200);
  EXPECT_LT(after, before + 200);
  ASSERT_TRUE(show_->Running()) << show_->Errors();
  // A key sent as the focus moves may go nowhere: again until it is heard.
  const auto end = Clock::now() + Patience;
  while (show_->Running() && Clock::now() < end) {
    const std::string command = "DISPLAY=" + name_ + " " + XDOTOOL_PROGRAM + " windowfocus " +
                                std::to_string(window) + " key q 2>/dev/null";
    std::system(command.c_str());
    for (int i = 0; i < 100 && show_->Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(show_->WaitForEnd(std::chrono::seconds(20)), 0) << show_->Errors();
  EXPECT_EQ(show_->Errors(), "");
}

// A window manager killed leaves its check window named on the root, but the window is gone:
// full screen then covers the screen by itself, as with no window manager at all.
class WindowManagerGone : public WindowFaults {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
    windowManager_ = true;
    WindowFaults::SetUp();
  }
};

TEST_F(WindowManagerGone, FullScreenStillCoversTheScreen) {
  ASSERT_GT(manager_, 0);
  kill(manager_, SIGKILL);
  waitpid(manager_, nullptr, 0);
  manager_ = -1;
  XSync(display_, False);
  // What the window manager left behind.
  ASSERT_TRUE(RootNamesCheckWindow()) << "the root no longer names a check window";

  CopySampleShow();
  StartShow(false, {ZELVANE_KIT, "play", "--fps", "30", "--fullscreen"});
  const Window window = AwaitWindow("Zelvane - frame");
  ASSERT_NE(window, 0u);
  const auto end = Clock::now() + Patience;
  XWindowAttributes a = Attributes(window);
  while (Clock::now() < end && (a.width != 1280 || a.height != 1024)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    a = Attributes(window);
  }
  EXPECT_EQ(a.width, 1280);
  EXPECT_EQ(a.height, 1024);
  EXPECT_TRUE(show_->Running()) << show_->Errors();
}

}  // namespace
