// zelvane-saver as XScreenSaver runs it, on an Xvfb of its own: handed a window in each of the
// three ways a hack is, and started by Debian's xscreensaver itself. Each time a screenshot, taken
// while the hack is stopped, shows a frame of the show pixel for pixel as `zelvane-kit frame N`
// at the expected place and whole scale with black around it, and SIGTERM ends the hack at once.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "saver/hack_listing.h"
#include "show/show.h"
#include "tests/fixtures.h"
#include "tests/saver/screen_match.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/test_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ScreenWidth = 2560, ScreenHeight = 1600;
constexpr int DisplayNumbers[] = {194, 294, 394, 494, 594};
// xscreensaver will not run hacks as root; it and its hacks then run as nobody (asNobody).

// A program started by the test, its standard error added to `errors`.
ChildLaunch Launch(std::vector<std::string> command, std::vector<std::string> environment,
                   const fs::path& errors, bool asNobody = false) {
  ChildLaunch launch;
  launch.command = std::move(command);
  launch.environment = std::move(environment);
  launch.errors = errors.string();
  launch.appendErrors = true;
  launch.asNobody = asNobody;
  return launch;
}

bool Alive(pid_t pid) {
  return kill(pid, 0) == 0 &&
         ReadText("/proc/" + std::to_string(pid) + "/stat").find(") Z ") == std::string::npos;
}

// Stops a process, for a settled look at what it drew, and lets it go on when it goes.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) {
    kill(pid_, SIGSTOP);
    // Stopped once its state says so.
    for (int i = 0; i < 2000; ++i) {
      const std::string stat = ReadText("/proc/" + std::to_string(pid_) + "/stat");
      if (stat.find(") T ") != std::string::npos || stat.empty()) break;
      std::this_thread::sleep_for(1ms);
    }
  }
  ~Stopped() { kill(pid_, SIGCONT); }

 private:
  pid_t pid_;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

class XScreenSaverHack : public ScratchFolder {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new TestDisplay;
    if (!xvfb_->Start({std::begin(DisplayNumbers), std::end(DisplayNumbers)},
                      std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24"))
      return;
    display_ = xvfb_->display;
    displayName_ = xvfb_->name;
    XSetErrorHandler(IgnoreXErrors);
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
    display_ = nullptr;
  }

  void SetUp() override {
    ScratchFolder::SetUp();
    ASSERT_NE(display_, nullptr) << "no Xvfb could start on any of our display numbers";
    CopySampleShow();
    // Readable by nobody too, for xscreensaver's run.
    fs::permissions(folder_, fs::perms::all, fs::perm_options::add);
    if (!frames_) frames_ = std::make_unique<ShowFrames>();
    ASSERT_EQ(frames_->Count(), ShowFrameCount);
  }
  void TearDown() override {
    for (Window window : windows_) XDestroyWindow(display_, window);
    windows_.clear();
    XSync(display_, False);
    ScratchFolder::TearDown();
  }

  // A window another program made for the hack, mapped at (x, y) without a window manager.
  Window MakeWindow(int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x203040;  // not black: the hack must paint all of it
    const Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    windows_.push_back(window);
    return window;
  }

  // The screen's pixels in the rectangle, 0x00RRGGBB, as big as the whole screen.
  Screenshot Shoot(const Expected& at) {
    Screenshot screen;
    screen.width = ScreenWidth;
    screen.height = ScreenHeight;
    screen.pixels.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight, 0);
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), at.areaLeft, at.areaTop,
                             static_cast<unsigned>(at.areaWidth),
                             static_cast<unsigned>(at.areaHeight), AllPlanes, ZPixmap);
    if (!shot) return screen;
    EXPECT_EQ(shot->bits_per_pixel, 32);
    for (int r = 0; r < at.areaHeight; ++r) {
      const auto* row = reinterpret_cast<const uint32_t*>(shot->data + r * shot->bytes_per_line);
      for (int c = 0; c < at.areaWidth; ++c)
        screen.pixels[static_cast<size_t>(at.areaTop + r) * ScreenWidth + at.areaLeft + c] =
            row[c] & 0xFFFFFFu;
    }
    XDestroyImage(shot);
    return screen;
  }

  // Waits for the hack (process `pid`) to draw, then checks a settled look at it against the
  // kit's frame; returns the frame seen (0 for none). Until the hack has drawn its first frame the
  // window may show anything (its own background, black); once it is `drawing`, a look that is no
  // frame of the show is a fault, but for a look that caught the hack between two parts of one
  // picture's update (it is stopped by a signal at any point).
  long ExpectShowAt(pid_t pid, const Expected& at, const fs::path& errors, bool drawing) {
    const auto end = Clock::now() + 60s;
    std::string last = "nothing but black";
    int looks = 0;
    while (Clock::now() < end) {
      if (!Alive(pid)) {
        ADD_FAILURE() << "the hack ended; its errors: " << ReadText(errors);
        return 0;
      }
      Screenshot screen;
      {
        Stopped stopped(pid);
        screen = Shoot(at);
      }
      const long frame = frames_->FrameOf(screen, at);
      if (frame == 0) {
        if (drawing && ++looks > 3) {
          ADD_FAILURE() << "the window shows no frame of the show at (" << at.left << ", " << at.top
                        << ") scaled " << at.scale << " times";
          return 0;
        }
        std::this_thread::sleep_for(20ms);
        continue;
      }
      last = CompareWithKitFrame(screen, at, frame, ZELVANE_KIT);
      EXPECT_EQ(last, "");
      return frame;
    }
    ADD_FAILURE() << "no frame of the show on screen after 60 s: " << last
                  << "; the hack's errors: " << ReadText(errors);
    return 0;
  }

  // The window's title in either property ("" for none): a host's window keeps its own.
  std::string TitleOf(Window window) {
    std::string titles;
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 256,
                             False, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data && format == 8)
        titles += std::string(property) + "=" + reinterpret_cast<const char*>(data) + ";";
      if (data) XFree(data);
    }
    return titles;
  }

  static TestDisplay* xvfb_;
  static Display* display_;  // xvfb_'s
  static std::string displayName_;
  static std::unique_ptr<ShowFrames> frames_;
  std::vector<Window> windows_;
};

TestDisplay* XScreenSaverHack::xvfb_ = nullptr;
Display* XScreenSaverHack::display_ = nullptr;
std::string XScreenSaverHack::displayName_;
std::unique_ptr<ShowFrames> XScreenSaverHack::frames_;

// The three ways a hack is handed its window, each at a size of its own.
struct HandedCase {
  const char* name;  // -window-id, XSCREENSAVER_WINDOW with --root, --root alone
  bool makeWindow;   // else the root window
  bool inEnvironment;
  int x, y, width, height;  // of the window
  int scale;
  const char* inFolder;  // --folder names this file in the folder (as a file chooser gives it)
  bool showAlone;        // --view show --fill: the show's 640 x 480 picture alone
};

void PrintTo(const HandedCase& c, std::ostream* out) {
  *out << c.name;
}

class Handed : public XScreenSaverHack, public ::testing::WithParamInterface<HandedCase> {};

TEST_P(Handed, DrawsTheShowScaledIntoItAndEndsAtOnceOnSigterm) {
  const HandedCase& c = GetParam();
  std::vector<std::string> command = {ZELVANE_SAVER, "--folder", (folder_ / c.inFolder).string()};
  std::vector<std::string> environment = {"DISPLAY=" + displayName_};
  Window handed = DefaultRootWindow(display_);
  if (c.makeWindow) {
    const Window window = handed = MakeWindow(c.x, c.y, c.width, c.height);
    XStoreName(display_, window, "The host's window");
    XSync(display_, False);
    const std::string id = "0x" + (std::ostringstream() << std::hex << window).str();
    if (c.inEnvironment) {
      environment.push_back("XSCREENSAVER_WINDOW=" + id);
      command.push_back("--root");
    } else {
      command.insert(command.end(), {"-window-id", id});
    }
  } else {
    environment.push_back("XSCREENSAVER_WINDOW=");
    command.push_back("-root");
  }
  Expected at;
  if (c.showAlone) {
    command.insert(command.end(), {"--view", "show", "--fill"});
    at.width = 640;
    at.height = 480;
  }
  const fs::path errors = folder_ / "errors.txt";
  Child hack(Launch(command, environment, errors));
  at.scale = c.scale;
  at.left = c.x + (c.width - at.width * c.scale) / 2;
  at.top = c.y + (c.height - at.height * c.scale) / 2;
  at.areaLeft = c.x;
  at.areaTop = c.y;
  at.areaWidth = c.width;
  at.areaHeight = c.height;
  const long first = ExpectShowAt(hack.Pid(), at, errors, false);
  // It plays on: a later look shows a later frame.
  long later = 0;
  for (auto end = Clock::now() + 10s; Clock::now() < end && later <= first && first > 0;) {
    std::this_thread::sleep_for(50ms);
    later = ExpectShowAt(hack.Pid(), at, errors, true);
  }
  EXPECT_GT(later, first);
  // The window is the host's: the hack draws in it and leaves its title alone.
  EXPECT_EQ(TitleOf(handed), c.makeWindow ? "WM_NAME=The host's window;" : "");

  const auto sent = Clock::now();
  kill(hack.Pid(), SIGTERM);
  const int code = hack.WaitForEnd(5000ms);
  ASSERT_NE(code, -1) << "still running 5 s after SIGTERM";
  std::printf("[ saver    ] %s: frames %ld and %ld seen; gone %.1f ms after SIGTERM\n", c.name,
              first, later, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  EXPECT_EQ(code, 0) << "exit code";
  EXPECT_EQ(ReadText(errors), "");
}

INSTANTIATE_TEST_SUITE_P(
    Saver, Handed,
    ::testing::Values(
        HandedCase{"WindowId", true, false, 0, 0, 2048, 1580, 2, "", false},
        HandedCase{"Environment", true, true, 100, 50, 1100, 900, 1, "quorl.frm", false},
        HandedCase{"Root", false, false, 0, 0, ScreenWidth, ScreenHeight, 2, "", false},
        // Filled, and by a whole factor all the same: twice as large fits exactly.
        HandedCase{"ShowAlone", true, false, 10, 20, 1280, 970, 2, "", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(XScreenSaverHack, EndsWithTheShowsReportAndNamesTheFileAndFolderWhenAFileIsMissing) {
  fs::remove(folder_ / "quorl.frm");
  const Window window = MakeWindow(0, 0, 1024, 790);
  const fs::path errors = folder_ / "errors.txt";
  Child hack(
      Launch({ZELVANE_SAVER, "-window-id", std::to_string(window), "-folder", folder_.string()},
             {"DISPLAY=" + displayName_}, errors));
  const int code = hack.WaitForEnd(60000ms);
  ASSERT_NE(code, -1) << "still running a minute later";
  EXPECT_EQ(code, 1) << "exit code";
  const std::regex report(
      "Exception EInOutError in Modul zelvane-saver bei [0-9A-F]{8}\\.\n"
      "Datei nicht gefunden\\.\n"
      "zelvane-saver: the show file 'quorl\\.frm' in [^ ]+ is missing\n");
  EXPECT_TRUE(std::regex_match(ReadText(errors), report)) << ReadText(errors);
  EXPECT_NE(ReadText(errors).find(folder_.string()), std::string::npos);
}

// A window id that is no window to draw in, or one that goes while the hack draws: the hack's own
// line and exit 3, as for a lost display, not Xlib's report of the failed request and exit 1.
TEST_F(XScreenSaverHack, AWindowItCannotDrawInEndsInItsOwnLine) {
  const Window root = DefaultRootWindow(display_);
  const struct {
    const char* what;
    std::function<Window()> make;  // the window id handed over; 0 for -root
    bool destroyWhileDrawing;
  } cases[] = {
      {"a pixmap", [&] { return XCreatePixmap(display_, root, 64, 64, 24); }, false},
      {"an input-only window",
       [&] {
         const Window window = XCreateWindow(display_, root, 0, 0, 640, 480, 0, 0, InputOnly,
                                             CopyFromParent, 0, nullptr);
         XMapWindow(display_, window);
         windows_.push_back(window);
         return window;
       },
       false},
      {"a window destroyed while it draws", [&] { return MakeWindow(0, 0, 1024, 790); }, true},
      {"a virtual root naming a window that does not exist",
       [&] {
         const Window gone = XCreateSimpleWindow(display_, root, 0, 0, 8, 8, 0, 0, 0);
         XDestroyWindow(display_, gone);
         const Window desktop = MakeWindow(0, 0, 64, 64);
         XChangeProperty(display_, desktop, XInternAtom(display_, "__SWM_VROOT", False), XA_WINDOW,
                         32, PropModeReplace, reinterpret_cast<const unsigned char*>(&gone), 1);
         return Window{0};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Window window = c.make();
    XSync(display_, False);
    const fs::path errors = folder_ / "errors.txt";
    fs::remove(errors);
    std::vector<std::string> command = {ZELVANE_SAVER, "-folder", folder_.string()};
    if (window)
      command.insert(command.end(), {"-window-id", std::to_string(window)});
    else
      command.push_back("-root");
    Child hack(Launch(command, {"DISPLAY=" + displayName_, "XSCREENSAVER_WINDOW="}, errors));
    if (c.destroyWhileDrawing) {
      Expected at;
      at.scale = 1;
      at.areaWidth = at.width;
      at.areaHeight = at.height;
      ExpectShowAt(hack.Pid(), at, errors, false);
      XDestroyWindow(display_, window);
      XSync(display_, False);
    }
    const int code = hack.WaitForEnd(30000ms);
    ASSERT_NE(code, -1) << "still running 30 s later";
    EXPECT_EQ(code, 3) << "exit code";
    const std::regex line(
        "zelvane-saver: the window is gone or cannot be drawn in \\(X error: [^\n]+\\)\n");
    EXPECT_TRUE(std::regex_match(ReadText(errors), line)) << ReadText(errors);
    for (Window made : windows_) XDestroyWindow(display_, made);
    windows_.clear();
    XSync(display_, False);
  }
}

// The hack run as XScreenSaver runs it: found in the programs list, started when the screen is
// blanked, on its own full-screen window, and ended when the screen is unblanked.
using ByXScreenSaver = XScreenSaverHack;

// The process of the program `path` on our display, 0 when there is none.
pid_t FindProgram(const fs::path& path, const std::string& display) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", error) != path) continue;
    // xscreensaver names the screen too: DISPLAY=:194.0.
    const std::string environment = ReadText(entry.path() / "environ");
    const std::string setting = std::string("DISPLAY=") + display;
    const size_t at = environment.find(setting);
    if (at != std::string::npos && (at == 0 || environment[at - 1] == '\0') &&
        (environment[at + setting.size()] == '\0' || environment[at + setting.size()] == '.'))
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// A user with no ~/.xscreensaver has had XScreenSaver's own list: --install writes that list with
// the hack after it, and its options in its entry; a second --install changes nothing.
TEST_F(XScreenSaverHack, InstallStartsFromXScreenSaversListWhenTheUserHasNone) {
  const fs::path home = folder_ / "home";
  fs::create_directory(home);
  const fs::path errors = folder_ / "install.txt", out = folder_ / "out.txt";
  auto run = [&](std::vector<std::string> command, const std::string& homeFolder) {
    ChildLaunch launch;
    launch.command = std::move(command);
    launch.output = out.string();
    launch.errors = errors.string();
    launch.environment = {"HOME=" + homeFolder};
    return Child(launch).WaitForEnd(60000ms);
  };

  fs::create_directory("show folder");
  ASSERT_EQ(run({ZELVANE_SAVER, "--install", "--folder", "show folder", "--fill", "--view", "show"},
                home.string()),
            0)
      << ReadText(errors);
  const fs::path preferences = home / ".xscreensaver";
  EXPECT_EQ(ReadText(out), "zelvane-saver: \"Zelvane\" added to the programs of " +
                               preferences.string() + "; choose it in xscreensaver-settings\n");
  std::vector<std::string> expected =
      ReadHackListing(ReadText("/etc/X11/app-defaults/XScreenSaver")).entries;
  ASSERT_GT(expected.size(), 100u);
  expected.push_back("\"Zelvane\"  " + fs::canonical(ZELVANE_SAVER).string() +
                     " --root --folder '" + (folder_ / "show folder").string() +
                     "' --fill --view show");
  EXPECT_EQ(ReadHackListing(ReadText(preferences)).entries, expected);

  const std::string before = ReadText(preferences);
  EXPECT_EQ(run({ZELVANE_SAVER, "--install"}, home.string()), 0);
  EXPECT_EQ(ReadText(out), "zelvane-saver: already in the programs of " + preferences.string() +
                               "; nothing changed\n");
  EXPECT_EQ(ReadText(preferences), before);
  // A file that cannot be written is named, and the command fails.
  EXPECT_EQ(run({ZELVANE_SAVER, "--install"}, (folder_ / "nowhere").string()), 1);
  EXPECT_EQ(ReadText(errors), "zelvane-saver: cannot write '" +
                                  (folder_ / "nowhere" / ".xscreensaver").string() +
                                  "': No such file or directory\n");
}

// How the hack came into the programs list of ~/.xscreensaver.
struct ListedCase {
  const char* name;
  bool byInstall;  // zelvane-saver --install, after two other hacks; else as the settings write it
};

void PrintTo(const ListedCase& c, std::ostream* out) {
  *out << c.name;
}

class ByXScreenSaverListed : public ByXScreenSaver,
                             public ::testing::WithParamInterface<ListedCase> {};

TEST_P(ByXScreenSaverListed, IsStartedWhenTheScreenBlanksAndEndedWhenItUnblanks) {
  const fs::path home = folder_ / "home";
  fs::create_directory(home);
  fs::permissions(home, fs::perms::all);
  // nobody may not reach the build folder (a checkout in /root, say): the hack runs from a copy
  // beside the show.
  const fs::path hackCopy = folder_ / "zelvane-saver";
  fs::copy_file(ZELVANE_SAVER, hackCopy);
  fs::permissions(hackCopy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path errors = folder_ / "xscreensaver.txt";
  const std::vector<std::string> environment = {"DISPLAY=" + displayName_, "HOME=" + home.string()};
  const fs::path preferences = home / ".xscreensaver";
  const std::string settings =
      "mode:\tone\nselected:\t" + std::string(GetParam().byInstall ? "2" : "0") +
      "\ntimeout:\t0:30:00\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n";
  // Two hacks of the defaults' list, as the settings write them; the hack comes third.
  const std::string others =
      "programs:\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
      "\npointerHysteresis:\t10\n";
  if (GetParam().byInstall) {
    std::ofstream(preferences) << settings << others;
    Child install(Launch({hackCopy.string(), "--install", "--folder", folder_.string()},
                         {"HOME=" + home.string()}, errors));
    ASSERT_EQ(install.WaitForEnd(10000ms), 0) << ReadText(errors);
    const std::string listed = ReadText(preferences);
    EXPECT_EQ(listed.substr(0, settings.size()), settings);
    EXPECT_NE(listed.find("\"Zelvane\"  " + hackCopy.string() + " --root --folder " +
                          folder_.string() + "\t\t\t\t    \\n\n\npointerHysteresis:\t10\n"),
              std::string::npos)
        << listed;
  } else {
    // As xscreensaver-settings writes it, with the folder chosen in the hack's settings.
    std::ofstream(preferences) << settings << "programs:\t\"Zelvane\" " << hackCopy.string()
                               << " --root --folder " << folder_.string() << " \\n\n";
  }
  Child daemon(Launch({XSCREENSAVER_PROGRAM, "-no-splash"}, environment, errors, true));
  // Asked until it answers: xscreensaver-command fails while no xscreensaver runs yet.
  auto command = [&](const char* what) {
    for (auto end = Clock::now() + 20s; Clock::now() < end && daemon.Running();) {
      Child asked(Launch({XSCREENSAVER_COMMAND_PROGRAM, what}, environment, errors, true));
      if (asked.WaitForEnd(10000ms) == 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  ASSERT_TRUE(command("-activate")) << ReadText(errors);
  const fs::path hackPath = fs::canonical(hackCopy);
  pid_t hack = 0;
  for (auto end = Clock::now() + 20s; !hack && Clock::now() < end;) {
    hack = FindProgram(hackPath, displayName_);
    if (!hack) std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(hack, 0) << "xscreensaver started no zelvane-saver: " << ReadText(errors);
  Expected at;
  at.scale = 2;
  at.left = (ScreenWidth - 2048) / 2;
  at.top = (ScreenHeight - 1580) / 2;
  at.areaWidth = ScreenWidth;
  at.areaHeight = ScreenHeight;
  EXPECT_GT(ExpectShowAt(hack, at, errors, false), 0);

  const auto asked = Clock::now();
  ASSERT_TRUE(command("-deactivate"));
  while (Alive(hack) && Clock::now() < asked + 10s) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(Alive(hack)) << "the hack still runs 10 s after the screen was unblanked";
  std::printf("[ saver    ] xscreensaver: the hack gone %.1f ms after the unblank was asked for\n",
              std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
  EXPECT_TRUE(command("-exit"));
  EXPECT_NE(daemon.WaitForEnd(10000ms), -1);
  if (!GetParam().byInstall) return;
  // Taken out again, the list is the two hacks it had before.
  Child uninstall(Launch({hackCopy.string(), "--uninstall"}, {"HOME=" + home.string()}, errors));
  ASSERT_EQ(uninstall.WaitForEnd(10000ms), 0) << ReadText(errors);
  EXPECT_EQ(ReadText(preferences),
            settings +
                "programs:\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                "- GL: \t\t\t\tsuperquadrics --root\t\t\t\t    \\n\n\npointerHysteresis:\t10\n");
}

INSTANTIATE_TEST_SUITE_P(Listed, ByXScreenSaverListed,
                         ::testing::Values(ListedCase{"AsTheSettingsWriteIt", false},
                                           ListedCase{"ByInstall", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
