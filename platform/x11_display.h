// What the SDL windows need of X11 that SDL does not offer, through the Xlib that SDL loaded
// (nothing here links Xlib itself). Where SDL draws through something else, these do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace x11 {

// From now on a lost connection to the X server (the server ended, the session closed) prints
// `line` on standard error and ends the process at once with `code`, instead of Xlib's exit
// through the atexit handlers, which wait for the dead connection.
void EndWhenDisplayIsLost(const char* line, unsigned code);

// From now on an X error (a window destroyed by another client, a window id that names a pixmap
// or an input-only window) prints "PROGRAM: the window is gone or cannot be drawn in (...)" and
// ends the process at once with `code`, instead of Xlib's report of the failed request and exit 1.
// Called before SDL starts, it loads Xlib for that (SDL then keeps it as the handler it hands
// errors on to); after, it takes the place of SDL's handler.
void EndOnWindowErrors(const char* program, unsigned code);

// From now on X errors are ignored, and those of requests made so far on `display` (null: none)
// are taken now: for the end, when the last window has gone and SDL is about to close the
// display with Xlib's own handler back, which would report a request to the gone window.
void ForgiveWindowErrors(void* display);

// Whether a window manager looks after the windows of SDL's display (`display`: its Display*):
// the root names a check window, and that window names itself (a window manager that has gone
// leaves the root's property behind, naming a window that no longer exists).
bool WindowManagerRuns(void* display);

// Puts `width` x `height` pixels (0x00RRGGBB, rows `stride` pixels apart) at (x, y) in `window`
// of `display`, painting the window black first when `clear`: for a window too large for any
// surface, of which only the picture is drawn. False where the window's visual takes other pixels.
bool PutPixels(void* display, unsigned long window, const uint32_t* pixels, size_t stride, int x,
               int y, int width, int height, bool clear);

// SDL's video drivers to try when no Wayland compositor can be reached (no WAYLAND_SOCKET, no
// socket where WAYLAND_DISPLAY and XDG_RUNTIME_DIR say): all but Wayland's, whose library would
// print its own complaint about XDG_RUNTIME_DIR. Null when Wayland may be there.
const char* DriversWithoutWayland();

// Why SDL found no display to show a window on, naming the display that could not be opened:
// "the display ':7' in DISPLAY cannot be opened". `driver` is SDL's (null for none).
std::string NoDisplayReason(const char* driver);

}  // namespace x11
