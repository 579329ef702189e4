// zelvane's window tests and the player's: a private Xvfb per test (tests/test_display.h, openbox
// on it if asked) and the program under test started on it as a child process (tests/child.h).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/fixtures.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/test_display.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// :191 is ours; another run of these tests (another build folder) may hold it, so then the next
// free one of :291, :391, ...
constexpr int DisplayNumbers[] = {191, 291, 391, 491, 591, 691};

// A program started in `folder` (zelvane unless told otherwise) with these changes to its
// environment ("NAME=value", or "NAME" to unset it), its standard error kept in a file there, or
// closed with `closeErrors`.
inline ChildLaunch ShowLaunch(const fs::path& folder, std::vector<std::string> environment,
                              bool closeErrors = false,
                              std::vector<std::string> command = {ZELVANE_PROGRAM}) {
  ChildLaunch launch;
  launch.command = std::move(command);
  launch.folder = folder.string();
  launch.environment = std::move(environment);
  launch.output = "/dev/null";
  launch.errors = closeErrors ? "" : (folder / "stderr.txt").string();
  return launch;
}

inline int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}  // windows may go while we look

// A private X server for one test (by default large enough that the report box SDL centres on
// the screen stays clear of the show window's 1024 x 790), with openbox on it if asked.
class OnXvfb : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    ASSERT_TRUE(xvfb_.Start({std::begin(DisplayNumbers), std::end(DisplayNumbers)}, screen_))
        << "no Xvfb could start on any of our display numbers";
    display_ = xvfb_.display;
    name_ = xvfb_.name;
    XSetErrorHandler(IgnoreXErrors);
    if (windowManager_) StartWindowManager();
  }

  // openbox, awaited until it has named its check window on the root, as window managers do, and
  // then until it takes windows in.
  void StartWindowManager() {
#ifdef OPENBOX_PROGRAM
    manager_ = fork();
    if (manager_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", name_.c_str(), 1);
      execl(OPENBOX_PROGRAM, "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto end = Clock::now() + std::chrono::seconds(20);
    bool named = false;
    while (!named && Clock::now() < end) {
      named = RootNamesCheckWindow();
      if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(named) << "openbox did not come up";
    AwaitWindowsManaged(end);
#else
    GTEST_SKIP() << "openbox was not found when the tests were built";
#endif
  }

  // Whether the root names a window manager's check window (_NET_SUPPORTING_WM_CHECK), whether
  // or not that window is still there.
  bool RootNamesCheckWindow() {
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, AnyPropertyType,
                       &type, &format, &count, &after, &data);
    const bool named = data && count == 1;
    if (data) XFree(data);
    return named;
  }

  // openbox names its check window before it starts taking windows in: a window mapped meanwhile
  // may stay unmapped for good (SDL then waits for ever for it to show). So a window of ours is
  // mapped until openbox has framed it, then destroyed.
  void AwaitWindowsManaged(Clock::time_point end) {
    const Window root = DefaultRootWindow(display_);
    const Window probe = XCreateSimpleWindow(display_, root, 0, 0, 16, 16, 0, 0, 0);
    bool framed = false;
    while (!framed && Clock::now() < end) {
      XMapWindow(display_, probe);
      XSync(display_, False);
      const auto again = Clock::now() + std::chrono::seconds(1);
      while (!framed && Clock::now() < again) {
        Window top = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        framed = XQueryTree(display_, probe, &top, &parent, &children, &count) && parent != root;
        if (children) XFree(children);
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!framed) XUnmapWindow(display_, probe);  // and asked again
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    ASSERT_TRUE(framed) << "openbox took no window in";
  }

  void TearDown() override {
    show_.reset();
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    xvfb_.Stop();
    display_ = nullptr;
    ScratchFolder::TearDown();
  }

  // `environment`: more changes to the program's, as ShowLaunch takes them.
  Child& StartShow(bool closeErrors = false, std::vector<std::string> command = {ZELVANE_PROGRAM},
                   std::vector<std::string> environment = {}) {
    environment.insert(environment.begin(), {"DISPLAY=" + name_, "WAYLAND_DISPLAY"});
    show_ = std::make_unique<Child>(
        ShowLaunch(folder_, std::move(environment), closeErrors, std::move(command)));
    return *show_;
  }

  // The top-level window of that title, waited for while the program runs.
  Window FindWindow(const std::string& title,
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && show_->Running()) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
          if (TitleOf(children[i]) == title) found = children[i];
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

  // The title as either property holds it (SDL's report box sets only the UTF-8 one's type).
  std::string TitleOf(Window window) {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const bool got = XGetWindowProperty(display_, window, XInternAtom(display_, property, False),
                                          0, 256, False, AnyPropertyType, &type, &format, &count,
                                          &after, &data) == Success;
      std::string title = got && data && format == 8 ? reinterpret_cast<const char*>(data) : "";
      if (data) XFree(data);
      if (!title.empty()) return title;
    }
    return "";
  }

  std::string screen_ = "2560x1600x24";  // Xvfb's screen, set before SetUp
  bool windowManager_ = false;           // openbox on it, set before SetUp
  pid_t manager_ = -1;
  TestDisplay xvfb_;
  Display* display_ = nullptr;  // xvfb_'s
  std::string name_;            // of the display
  std::unique_ptr<Child> show_;
};
