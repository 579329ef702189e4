// A private Xvfb for tests, on the first number of a list that no other run holds (other build
// folders run the same tests), connected to; stopped when this goes. Include after GoogleTest:
// Xlib's macros (None, Bool) would break its headers.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/child.h"
#include "tests/fixtures.h"

class TestDisplay {
 public:
  TestDisplay() = default;
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;
  ~TestDisplay() { Stop(); }

  // An Xvfb with this screen ("2560x1600x24") on the first free number; false when none would do.
  bool Start(const std::vector<int>& numbers, const std::string& screen) {
    for (int number : numbers)
      if (StartOn(number, screen)) return true;
    return false;
  }

  // Our connection closed, then the server ended.
  void Stop() {
    if (display) XCloseDisplay(display);
    display = nullptr;
    if (server) server->Signal(SIGTERM);
    if (server) server->WaitForEnd(std::chrono::seconds(10));
    server.reset();
  }
  // Our connection closed first (so that only the program under test meets the dead server),
  // then the server killed at once.
  void Kill() {
    if (display) XCloseDisplay(display);
    display = nullptr;
    if (server) server->Signal(SIGKILL);
    if (server) server->WaitForEnd(std::chrono::seconds(10));
    server.reset();
  }

  Display* display = nullptr;
  std::string name;  // ":191"
  std::unique_ptr<Child> server;

 private:
  bool StartOn(int number, const std::string& screen) {
    name = std::string(":").append(std::to_string(number));  // ":" + ... trips GCC 12's -Wrestrict
    ChildLaunch xvfb;
    // -noreset: a client connecting while the server resets after its last one left is refused.
    xvfb.command = {XVFB_PROGRAM, name, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    server = std::make_unique<Child>(xvfb);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A server that ends at once found the number taken.
    while (std::chrono::steady_clock::now() < end && server->Running()) {
      // Only the server whose process id is in the lock file is ours.
      const std::string owner = ReadText(lock);
      const size_t digits = owner.find_first_not_of(' ');
      if (digits != std::string::npos && std::atoi(owner.c_str() + digits) == server->Pid())
        display = XOpenDisplay(name.c_str());
      if (display) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server.reset();
    return false;
  }
};
