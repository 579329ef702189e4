// zelvane's window tests and the player's: a private Xvfb per test (openbox on it if asked) and
// the program under test started on it as a child process.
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// :191 is ours; another run of these tests (another build folder) may hold it, so then the next
// free one of :291, :391, ...
constexpr int DisplayNumbers[] = {191, 291, 391, 491, 591, 691};

// A program started in a folder (zelvane unless told otherwise), its standard error kept in a
// file there.
class ShowProcess {
 public:
  // With `closeErrors` the program starts with standard error closed.
  ShowProcess(const fs::path& folder, const std::vector<std::pair<const char*, const char*>>& env,
              bool closeErrors = false, std::vector<std::string> command = {ZELVANE_PROGRAM})
      : errors_(folder / "stderr.txt") {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      if (closeErrors) close(2);
      for (const auto& [name, value] : env) value ? setenv(name, value, 1) : unsetenv(name);
      std::vector<char*> argv;
      for (std::string& argument : command) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ShowProcess() {
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Record(status);
    return !exited_;
  }
  // Pauses the program; false once it has ended.
  bool Pause() {
    if (!Running()) return false;
    kill(pid_, SIGSTOP);
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) Record(status);
    return !exited_;
  }
  void Resume() { kill(pid_, SIGCONT); }
  void Signal(int number) { kill(pid_, number); }
  // The exit code, or -1 if it did not end in time (then it is killed).
  int WaitForEnd(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Running() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      return -1;
    }
    return code_;
  }
  std::string Errors() const { return ReadText(errors_); }
  pid_t Pid() const { return pid_; }

 private:
  void Record(int status) {
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  fs::path errors_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

inline int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}  // windows may go while we look

// A private X server for one test (by default large enough that the report box SDL centres on
// the screen stays clear of the show window's 1024 x 790), with openbox on it if asked.
class OnXvfb : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    for (int number : DisplayNumbers)
      if (StartServer(number)) break;
    ASSERT_NE(display_, nullptr) << "no Xvfb could start on any of our display numbers";
    XSetErrorHandler(IgnoreXErrors);
    if (windowManager_) StartWindowManager();
  }

  // openbox, awaited until it has named its check window on the root, as window managers do.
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
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &count, &after, &data);
      const bool found = data && count == 1;
      if (data) XFree(data);
      if (found) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "openbox did not come up";
#else
    GTEST_SKIP() << "openbox was not found when the tests were built";
#endif
  }

  // True once an Xvfb of ours serves `number` and we are connected to it.
  bool StartServer(int number) {
    name_ = std::string(":").append(std::to_string(number));
    server_ = fork();
    if (server_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      // -noreset: a client connecting while the server resets after its last one left is refused.
      execlp(XVFB_PROGRAM, "Xvfb", name_.c_str(), "-screen", "0", screen_.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(server_, &status, WNOHANG) == server_) break;  // the number is taken
      // Only the server whose process id is in the lock file is ours.
      std::string owner = ReadText(lock);
      owner.erase(0, owner.find_first_not_of(' '));
      if (std::atoi(owner.c_str()) == server_) display_ = XOpenDisplay(name_.c_str());
      if (display_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waitpid(server_, nullptr, WNOHANG) == 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    server_ = -1;
    return false;
  }

  void TearDown() override {
    show_.reset();
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    ScratchFolder::TearDown();
  }

  ShowProcess& StartShow(bool closeErrors = false,
                         std::vector<std::string> command = {ZELVANE_PROGRAM}) {
    show_ =
        std::make_unique<ShowProcess>(folder_,
                                      std::vector<std::pair<const char*, const char*>>{
                                          {"DISPLAY", name_.c_str()}, {"WAYLAND_DISPLAY", nullptr}},
                                      closeErrors, std::move(command));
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
  Display* display_ = nullptr;
  std::string name_;  // of the display
  pid_t server_ = -1;
  std::unique_ptr<ShowProcess> show_;
};
