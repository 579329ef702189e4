#include "platform/x11_display.h"

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#define ZELVANE_X11_HEADERS
#endif

#include "platform/platform.h"

namespace x11 {

#ifdef ZELVANE_X11_HEADERS
namespace {

const char* LostLine = nullptr;
unsigned LostCode = 1;

int DisplayLost(Display*) {
  if (LostLine) {
    const ssize_t written = write(2, LostLine, std::strlen(LostLine));
    (void)written;
  }
  platform::ExitProcessNow(LostCode);
}

// A function of the Xlib already in the process, or null.
void* Xlib(const char* name) {
  static void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace

void EndWhenDisplayIsLost(const char* line, unsigned code) {
  LostLine = line;
  LostCode = code;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(Xlib("XSetIOErrorHandler"))) set(DisplayLost);
}

bool WindowManagerRuns(void* handle) {
  auto* display = static_cast<Display*>(handle);
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using RootWindow = Window (*)(Display*);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto intern = reinterpret_cast<InternAtom>(Xlib("XInternAtom"));
  auto root = reinterpret_cast<RootWindow>(Xlib("XDefaultRootWindow"));
  auto get = reinterpret_cast<GetProperty>(Xlib("XGetWindowProperty"));
  auto release = reinterpret_cast<Free>(Xlib("XFree"));
  // Unknown: assume one, so that fullscreen is asked of it as usual.
  if (!display || !intern || !root || !get || !release) return true;
  // A window manager that follows the desktop conventions names its check window on the root.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool found = get(display, root(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) release(data);
  return found;
}

#else

void EndWhenDisplayIsLost(const char*, unsigned) {}
bool WindowManagerRuns(void*) {
  return true;
}

#endif

}  // namespace x11
