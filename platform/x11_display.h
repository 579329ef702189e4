// What the SDL windows need of X11 that SDL does not offer, through the Xlib that SDL loaded
// (nothing here links Xlib itself). Where SDL draws through something else, these do nothing.
#pragma once

namespace x11 {

// From now on a lost connection to the X server (the server ended, the session closed) prints
// `line` on standard error and ends the process at once with `code`, instead of Xlib's exit
// through the atexit handlers, which wait for the dead connection.
void EndWhenDisplayIsLost(const char* line, unsigned code);

// Whether a window manager looks after the windows of SDL's display (`display`: its Display*).
bool WindowManagerRuns(void* display);

}  // namespace x11
