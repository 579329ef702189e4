// Which part of the show's window a driver shows or captures, and its size: the one vocabulary of
// the capture commands, the players, the screensavers' settings and the page.
#pragma once

#include <string>

#include "render/screen.h"
#include "show/show.h"

namespace harness {

enum class View {
  Window,  // the whole window image, as the original's window shows it
  Show,    // the show's own 640 x 480 picture alone: the window's top-left part
  Mosaic,  // the four presented images side by side (the window shows their top-left part)
};

struct ViewSize {
  int width = 0, height = 0;
};

constexpr ViewSize SizeOf(View view) {
  switch (view) {
    case View::Show:
      return {ScreenWidth, ScreenHeight};
    case View::Mosaic:
      return {2 * ScreenWidth, 2 * ScreenHeight};
    case View::Window:
      break;
  }
  return {ShowWindowWidth, ShowWindowHeight};
}

// The view's name where a command line or the page names it ("window", "show"; the mosaic is an
// option of its own, so it has none).
constexpr const char* NameOf(View view) {
  return view == View::Window ? "window" : view == View::Show ? "show" : nullptr;
}

// The view of that name; false for any other name.
inline bool ViewNamed(const std::string& name, View& view) {
  for (const View named : {View::Window, View::Show}) {
    if (name == NameOf(named)) {
      view = named;
      return true;
    }
  }
  return false;
}

}  // namespace harness
