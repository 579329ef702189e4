// A viewer window: where the paced players show the show's pictures and take the keys and the
// pointer. One file per window system implements it (viewer_sdl.cpp, viewer_win32.cpp,
// viewer_web.cpp); what the picture looks like scaled is theirs in common (scaling.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace viewer {

struct Window;

struct WindowRequest {
  const char* title = "Zelvane";
  int width = 0, height = 0;  // the inside of the window
  bool fullscreen = false;
  // A native window handed over by a host to draw into instead of a window of our own: an X11
  // window id, or on Windows a parent window (a screensaver's preview) that gets a child filling
  // it. 0 for none.
  uintptr_t host = 0;
};

// How a picture fills the window: enlarged by the largest whole factor that fits, or filling it
// sharply (the largest whole factor above, then smoothly down to fit). Both keep the aspect,
// centre the picture and leave black around it; a window smaller than the picture gets it
// smoothly reduced.
enum class Scaling { Whole, Sharp };

// A picture of 0x00RRGGBB pixels, `stride` pixels from one row to the next, or an 8-bit picture
// with its palette (platform::PalettedImage) when `paletted` is set.
struct Picture {
  int width = 0, height = 0;
  const uint32_t* rgb = nullptr;
  size_t stride = 0;
  const platform::PalettedImage* paletted = nullptr;
  // The caller keeps `rgb`'s pixels as they are until its next Present, so the viewer draws them
  // again from there (after a resize, say) instead of keeping a copy.
  bool stays = false;
};

struct Event {
  enum Kind { KeyDown, Click, PointerMove, Close } kind = Close;
  // The key's name, the same on every system: a letter or a digit in lower case ("f", "7"), or
  // Space, Enter, Escape, Tab, Backspace, Delete, Insert, Left, Right, Up, Down, Home, End,
  // PageUp, PageDown, F1 to F12; empty for any other key. What a key does is the players' table
  // (player/bindings.h).
  std::string key;
  bool alt = false, repeat = false;  // of a key
  int x = 0, y = 0;                  // of the pointer, in the window
};

// Connects to the window system, once; false with the reason in `error` (no display, say).
// Should the display go away later, a line naming `program` says so and the process ends at once
// with `lostCode`.
bool Start(const char* program, unsigned lostCode, std::string& error);
// The usable part of the main screen (without panels and docks); false where unknown.
bool UsableArea(int& width, int& height);

// Opens the window (or takes the host's); null with the reason in `error`.
Window* Open(const WindowRequest& request, std::string& error);
void Close(Window* window);

// Shows the picture, scaled, and keeps it to draw again when the window changes size or is
// uncovered.
void Present(Window* window, const Picture& picture, Scaling scaling);

// Waits up to `milliseconds` (0: only looks) for the next event; false when none came. Drawing
// the kept picture again after a resize or an expose happens in here. In a browser the module
// sleeps while it waits (Asyncify), a wait ends early when the page has something for it, and a
// look gives the page a turn now and then (a page's own work and refreshes happen in those).
bool NextEvent(Window* window, Event& event, int milliseconds);

// Whether the screen has shown the picture presented last: where it shows every picture as it
// is presented, always; in a browser, once the page has refreshed since. A player going faster
// than the screen presents only then.
bool Refreshed(const Window* window);

// Draws the kept picture again, scaled so (as Present does from then on).
void SetScaling(Window* window, Scaling scaling);

void SetTitle(Window* window, const char* title);
void SetFullscreen(Window* window, bool on);
bool IsFullscreen(const Window* window);

}  // namespace viewer
