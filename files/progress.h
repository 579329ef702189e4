// A progress line for long captures, on standard error and only when that is a terminal.
#pragma once

#include <chrono>

class Progress {
 public:
  explicit Progress(long total);
  ~Progress();
  // One more frame done; the line is drawn at most ten times a second and at the last frame.
  void Step();

 private:
  long total_;
  long done_ = 0;
  bool active_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDrawn_;
};
