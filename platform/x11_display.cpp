/*
 * Calls Xlib through function pointers looked up at run time, to end the process on X errors, draw
 * pixels straight into a window and ask whether a window manager runs. Each such function fetches
 * its entry points through one lookup helper and does nothing, or gives a fixed answer, when they
 * are not there. The two error handlers receive only what Xlib passes them, so their text and exit
 * code wait in namespace variables that are filled in before a handler is installed. The last two
 * functions need no Xlib: they read environment variables to choose SDL's drivers and to word a
 * failure.
 */
#include "platform/x11_display.h"

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#define ZELVANE_X11_HEADERS
#endif
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace x11 {

#ifdef ZELVANE_X11_HEADERS
namespace {

// Only the pointer is kept, so the text must stay valid for as long as the connection can be lost.
const char* LostLine = nullptr;
unsigned LostCode = 1;

// Xlib calls this when the connection is dead, so it makes no X request, and it writes with
// write() to stay clear of stdio's buffers.
int DisplayLost(Display*) {
  if (LostLine) {
    const ssize_t written = write(2, LostLine, std::strlen(LostLine));
    (void)written;
  }
  platform::ExitProcessNow(LostCode);
}

// A function of the Xlib already in the process, or null.
void* Xlib(const char* name) {
  static void* library = nullptr;
  // RTLD_NOLOAD yields a handle only if the library is already loaded. A null result is not kept,
  // so a call made before Xlib is loaded does no harm to later ones.
  if (!library) library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace

void EndWhenDisplayIsLost(const char* line, unsigned code) {
  LostLine = line;
  LostCode = code;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(Xlib("XSetIOErrorHandler"))) set(DisplayLost);
}

namespace {

std::string ErrorLine;
unsigned ErrorCode = 1;

// While set, WindowError drops every error; EndOnWindowErrors clears it again.
bool Forgiving = false;

// Runs inside Xlib's error handling, where no request may be sent to the server; the two text
// lookups below work on the client's side alone.
int WindowError(Display* display, XErrorEvent* event) {
  if (Forgiving) return 0;
  using ErrorText = int (*)(Display*, int, char*, int);
  char text[160] = "";
  if (auto describe = reinterpret_cast<ErrorText>(Xlib("XGetErrorText")))
    describe(display, event->error_code, text, sizeof text);
  // Which request failed, by Xlib's name for it where it has one ("X_GetProperty"), so that a
  // report says what the program was doing.
  using DatabaseText = int (*)(Display*, const char*, const char*, const char*, char*, int);
  // The database is keyed by the request code in decimal: code 20 is looked up as "20" and gives
  // "X_GetProperty". The empty default leaves `request` empty for a code without an entry.
  char number[16], request[64] = "";
  std::snprintf(number, sizeof number, "%d", event->request_code);
  if (auto lookup = reinterpret_cast<DatabaseText>(Xlib("XGetErrorDatabaseText")))
    lookup(display, "XRequest", number, "", request, sizeof request);
  // An extension's request, say major code 130 and minor code 3, then reads "130.3".
  if (!request[0])
    std::snprintf(request, sizeof request, "%d.%d", event->request_code, event->minor_code);
  char id[24];
  std::snprintf(id, sizeof id, "0x%lx", event->resourceid);
  const std::string line = ErrorLine + " (X error: " + (text[0] ? text : "unknown") + ", request " +
                           request + ", resource " + id + ")\n";
  const ssize_t written = write(2, line.data(), line.size());
  (void)written;
  platform::ExitProcessNow(ErrorCode);
}

// The one window a window's _NET_SUPPORTING_WM_CHECK names, or 0 (none, or the window is gone:
// the request's error is taken by a handler of its own meanwhile).
Window CheckWindowOf(Display* display, Window window, Atom check) {
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  using Sync = int (*)(Display*, Bool);
  auto get = reinterpret_cast<GetProperty>(Xlib("XGetWindowProperty"));
  auto release = reinterpret_cast<Free>(Xlib("XFree"));
  auto set = reinterpret_cast<SetHandler>(Xlib("XSetErrorHandler"));
  auto sync = reinterpret_cast<Sync>(Xlib("XSync"));
  if (!get || !release || !set || !sync) return 0;
  // Static because a lambda used as a plain function pointer can capture nothing; hence the reset
  // on each call.
  static bool failed;
  failed = false;
  // Errors of earlier requests arrive here, while the previous handler is still in place, and are
  // not mistaken for this one's.
  sync(display, False);
  const XErrorHandler before = set([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool got = get(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                       &after, &data) == Success;
  // Any error still on its way is taken before the previous handler returns, which might end the
  // process over it.
  sync(display, False);
  set(before);
  Window named = 0;
  // Format 32 items come back as C longs, whatever a long's size, so one can be read as a Window.
  if (got && !failed && data && count == 1 && format == 32)
    named = *reinterpret_cast<Window*>(data);
  if (data) release(data);
  return named;
}

}  // namespace

bool PutPixels(void* handle, unsigned long window, const uint32_t* pixels, size_t stride, int x,
               int y, int width, int height, bool clear) {
  auto* display = static_cast<Display*>(handle);
  using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
  using CreateImage =
      XImage* (*)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int, int);
  using PutImage = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  using CreateGc = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
  using FreeGc = int (*)(Display*, GC);
  using SetBackground = int (*)(Display*, Window, unsigned long);
  using ClearWindow = int (*)(Display*, Window);
  using Flush = int (*)(Display*);
  auto attributes = reinterpret_cast<GetAttributes>(Xlib("XGetWindowAttributes"));
  auto create = reinterpret_cast<CreateImage>(Xlib("XCreateImage"));
  auto put = reinterpret_cast<PutImage>(Xlib("XPutImage"));
  auto createGc = reinterpret_cast<CreateGc>(Xlib("XCreateGC"));
  auto freeGc = reinterpret_cast<FreeGc>(Xlib("XFreeGC"));
  auto background = reinterpret_cast<SetBackground>(Xlib("XSetWindowBackground"));
  auto clearWindow = reinterpret_cast<ClearWindow>(Xlib("XClearWindow"));
  auto flush = reinterpret_cast<Flush>(Xlib("XFlush"));
  if (!display || !attributes || !create || !put || !createGc || !freeGc || !background ||
      !clearWindow || !flush)
    return false;
  XWindowAttributes a{};
  // The pixels are sent unconverted, so red, green and blue must sit exactly where 0x00RRGGBB has
  // them.
  if (!attributes(display, window, &a) || !a.visual || a.depth < 24 ||
      a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
      a.visual->blue_mask != 0xFF)
    return false;
  if (clear) {
    background(display, window, 0);
    clearWindow(display, window);
  }
  // The image borrows the caller's pixels without copying. The row length is passed in bytes, so a
  // stride of 1024 gives 4096 even when `width` is smaller.
  XImage* image =
      create(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
             reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), static_cast<unsigned>(width),
             static_cast<unsigned>(height), 32, static_cast<int>(stride * 4));
  if (!image) return false;
  // The pixels are in this machine's byte order; Xlib turns them to the server's.
  const uint32_t probe = 1;
  // The first byte of a 32-bit 1 is 1 only on a little-endian machine.
  image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
  GC context = createGc(display, window, 0, nullptr);
  put(display, window, context, image, 0, 0, x, y, static_cast<unsigned>(width),
      static_cast<unsigned>(height));
  freeGc(display, context);
  // XDestroyImage would otherwise free them along with the image.
  image->data = nullptr;  // the pixels are the caller's
  XDestroyImage(image);
  // Sends the buffered requests without waiting for the server, so an error in them reaches the
  // handler later, not this call's result.
  flush(display);
  return true;
}

void EndOnWindowErrors(const char* program, unsigned code) {
  ErrorLine = std::string(program) + ": the window is gone or cannot be drawn in";
  Forgiving = false;
  ErrorCode = code;
  // Before SDL starts, so that SDL's own handler hands errors on to this one and puts it back
  // when it closes the display (with Xlib's, a request to a gone window would be reported then).
  static void* loaded = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  (void)loaded;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(Xlib("XSetErrorHandler"))) set(WindowError);
}

void ForgiveWindowErrors(void* display) {
  // Set before the sync, which is what delivers the outstanding errors to WindowError.
  Forgiving = true;
  using Sync = int (*)(Display*, Bool);
  auto sync = reinterpret_cast<Sync>(Xlib("XSync"));
  if (display && sync) sync(static_cast<Display*>(display), False);
}

bool WindowManagerRuns(void* handle) {
  auto* display = static_cast<Display*>(handle);
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using RootWindow = Window (*)(Display*);
  auto intern = reinterpret_cast<InternAtom>(Xlib("XInternAtom"));
  auto root = reinterpret_cast<RootWindow>(Xlib("XDefaultRootWindow"));
  // Unknown: assume one, so that fullscreen is asked of it as usual.
  if (!display || !intern || !root || !Xlib("XGetWindowProperty")) return true;
  // A window manager that follows the desktop conventions names its check window on the root,
  // and the check window names itself.
  const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window named = CheckWindowOf(display, root(display), check);
  // A stale property fails here: asking the vanished window raises an error, CheckWindowOf returns
  // 0, and 0 differs from `named`.
  return named != 0 && CheckWindowOf(display, named, check) == named;
}

#else

void EndWhenDisplayIsLost(const char*, unsigned) {}
void EndOnWindowErrors(const char*, unsigned) {}
void ForgiveWindowErrors(void*) {}
bool PutPixels(void*, unsigned long, const uint32_t*, size_t, int, int, int, int, bool) {
  return false;
}
// The same answer as above when Xlib cannot be asked.
bool WindowManagerRuns(void*) {
  return true;
}

#endif

const char* DriversWithoutWayland() {
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
  // This variable hands over a connection that is already open, so no socket path matters.
  if (std::getenv("WAYLAND_SOCKET")) return nullptr;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  std::string socket = name;
  // An absolute name is the path itself; otherwise "wayland-1" with the folder "/run/user/1000"
  // gives "/run/user/1000/wayland-1". Without an absolute folder there is no path to look at.
  if (name[0] != '/') {
    if (!folder || folder[0] != '/') return "x11,kmsdrm";
    socket = std::string(folder) + "/" + name;
  }
  struct stat info;
  // Only the file's kind is checked and no connection is tried, so null means no more than that
  // Wayland may be there.
  if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return nullptr;
  return "x11,kmsdrm";
#else
  return nullptr;
#endif
}

std::string NoDisplayReason(const char* driver) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  // With a driver forced, the display variables need not be the cause, so the driver is named
  // instead.
  if (forced && *forced)
    return std::string("SDL's video driver is '") + (driver ? driver : "none") + "'";
  std::string named[2];
  int count = 0;
  // An empty variable counts as unset. With both set, to ":7" and "wayland-0", the result is
  // "neither the display ':7' in DISPLAY nor the display 'wayland-0' in WAYLAND_DISPLAY can be
  // opened".
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) named[count++] = std::string("the display '") + value + "' in " + variable;
  }
  if (count == 0) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (count == 1) return named[0] + " cannot be opened";
  return "neither " + named[0] + " nor " + named[1] + " can be opened";
}

}  // namespace x11
