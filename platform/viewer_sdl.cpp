// The viewer on SDL2 (X11 and Wayland on Linux, Cocoa on macOS): the picture scaled into the
// window's own framebuffer where SDL has one for it, through a renderer's texture where not.
// With ZELVANE_SDL_ON_DEMAND SDL2 is loaded when the first window opens, so that a program linking
// the viewer starts without SDL2 and all it brings (X11, Wayland, sound) until it needs a window.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#ifdef ZELVANE_SDL_ON_DEMAND
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/scaling.h"
#include "platform/sdl_start.h"
#include "platform/viewer.h"
#include "platform/x11_display.h"

struct viewer::Window {
  SDL_Window* window = nullptr;
  bool hosted = false;  // a host's window, whose title is the host's
  bool fullscreen = false;
  // Without a window manager to ask, full screen is the window moved over the whole display;
  // where it was before.
  bool placedByHand = false;
  SDL_Rect windowed{};
  // Where the window has no framebuffer SDL can draw into.
  sdl::Rendered rendered;
  bool throughRenderer = false;
  HeldPicture held;  // the last picture, kept for drawing again
  Scaling scaling = Scaling::Whole;
  Scaler scaler;
  std::vector<uint32_t> composed;  // for a framebuffer of another format, or the texture
  // The framebuffer as last cleared to black: a new one (a new size) is cleared again.
  const SDL_Surface* cleared = nullptr;
  int clearedWidth = 0, clearedHeight = 0;
  bool bounded = false;  // too large for a surface: only the picture is drawn, by Xlib
};

namespace viewer {
namespace {

// Every SDL function the viewer calls. Inside this namespace their names are these pointers.
// One a line, unformatted: clang-format reflows this list differently on every run.
// clang-format off
#define ZELVANE_SDL_CALLS(X) \
  X(SDL_ConvertPixels) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_CreateWindowFrom) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FillRect) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetWindowDisplayIndex) \
  X(SDL_GetWindowPosition) \
  X(SDL_GetWindowSize) \
  X(SDL_GetWindowSurface) \
  X(SDL_GetWindowWMInfo) \
  X(SDL_Init) \
  X(SDL_LockSurface) \
  X(SDL_MapRGB) \
  X(SDL_PollEvent) \
  X(SDL_Quit) \
  X(SDL_RaiseWindow) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_SetHint) \
  X(SDL_SetMainReady) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_UnlockSurface) \
  X(SDL_UpdateTexture) \
  X(SDL_UpdateWindowSurface) \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_WaitEventTimeout) \
  X(SDL_strcmp)
// clang-format on

#ifdef ZELVANE_SDL_ON_DEMAND
#define ZELVANE_SDL_POINTER(name) decltype(&::name) name = nullptr;
ZELVANE_SDL_CALLS(ZELVANE_SDL_POINTER)
#undef ZELVANE_SDL_POINTER

// SDL2's library, by the name every SDL 2 release has had; false with the reason.
bool LoadSdl(std::string& error) {
  static bool loaded = false;
  if (loaded) return true;
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = std::string("SDL2 cannot be loaded (") + (why ? why : "libSDL2-2.0.so.0") + ")";
    return false;
  }
#define ZELVANE_SDL_LOOKUP(name)                                  \
  name = reinterpret_cast<decltype(name)>(dlsym(library, #name)); \
  if (!name) {                                                    \
    error = "SDL2 is too old: it has no " #name;                  \
    return false;                                                 \
  }
  ZELVANE_SDL_CALLS(ZELVANE_SDL_LOOKUP)
#undef ZELVANE_SDL_LOOKUP
  loaded = true;
  return true;
}
#else
bool LoadSdl(std::string&) {
  return true;
}
#endif

bool Started = false;
int OpenWindows = 0;
std::string LostLine;

// The X11 display SDL draws the window on, or null.
void* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return nullptr;
#ifdef SDL_VIDEO_DRIVER_X11
  if (info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#endif
  return nullptr;
}

// The calls the start-up and the renderer make, through this file's names for them.
sdl::Calls Calls() {
  return {SDL_SetHint,        SDL_Init,           SDL_GetCurrentVideoDriver, SDL_GetError,
          SDL_Quit,           SDL_CreateRenderer, SDL_GetRendererOutputSize, SDL_CreateTexture,
          SDL_DestroyTexture, SDL_UpdateTexture,  SDL_RenderClear,           SDL_RenderCopy,
          SDL_RenderPresent};
}

// The key's name in the viewers' words (viewer.h).
std::string KeyOf(SDL_Keycode code) {
  if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9))
    return std::string(1, static_cast<char>(code));
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    const int n = static_cast<int>(code - SDLK_F1) + 1;
    return n < 10 ? std::string{'F', static_cast<char>('0' + n)}
                  : std::string{'F', '1', static_cast<char>('0' + n - 10)};
  }
  struct Named {
    SDL_Keycode code;
    const char* name;
  };
  static constexpr Named Names[] = {
      {SDLK_SPACE, "Space"},       {SDLK_RETURN, "Enter"},  {SDLK_KP_ENTER, "Enter"},
      {SDLK_ESCAPE, "Escape"},     {SDLK_TAB, "Tab"},       {SDLK_BACKSPACE, "Backspace"},
      {SDLK_DELETE, "Delete"},     {SDLK_INSERT, "Insert"}, {SDLK_LEFT, "Left"},
      {SDLK_RIGHT, "Right"},       {SDLK_UP, "Up"},         {SDLK_DOWN, "Down"},
      {SDLK_HOME, "Home"},         {SDLK_END, "End"},       {SDLK_PAGEUP, "PageUp"},
      {SDLK_PAGEDOWN, "PageDown"},
  };
  for (const Named& n : Names)
    if (n.code == code) return n.name;
  return "";
}

// A vector of `count` pixels that gives back what a larger window made it hold.
void Reserve(std::vector<uint32_t>& pixels, size_t count) {
  if (pixels.capacity() > 2 * count + (1u << 20)) std::vector<uint32_t>().swap(pixels);
  pixels.resize(count);
}

// SDL's surfaces count their bytes in an int: a window of more (xdotool windowsize 32767 32767)
// gets no framebuffer, and the renderers SDL falls back to then abort in xcb.
bool TooLargeForASurface(int width, int height) {
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > 0x7FFFFFFFu;
}

// Such a window gets only the picture, no larger than the screen, drawn where it belongs.
void DrawBounded(Window& w, int width, int height) {
  SDL_Rect screen{0, 0, 1024, 790};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.window)), &screen);
  const int areaWidth = std::min(width, screen.w), areaHeight = std::min(height, screen.h);
  const Placement placed = Place(w.held.width, w.held.height, areaWidth, areaHeight, w.scaling);
  Reserve(w.composed, static_cast<size_t>(placed.width) * placed.height);
  w.scaler.Draw(w.held.View(), placed, w.composed.data(), static_cast<size_t>(placed.width));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  void* display = X11DisplayOf(w.window);
  if (!display || !SDL_GetWindowWMInfo(w.window, &info)) return;
#ifdef SDL_VIDEO_DRIVER_X11
  x11::PutPixels(display, info.info.x11.window, w.composed.data(),
                 static_cast<size_t>(placed.width), (width - areaWidth) / 2 + placed.x,
                 (height - areaHeight) / 2 + placed.y, placed.width, placed.height, !w.bounded);
#endif
  w.bounded = true;
  w.cleared = nullptr;
}

void DrawRendered(Window& w) {
  const bool ready = sdl::PrepareRendered(Calls(), w.window, w.rendered);
  w.throughRenderer = w.rendered.renderer != nullptr;
  if (!ready) return;
  const int width = w.rendered.width, height = w.rendered.height;
  Reserve(w.composed, static_cast<size_t>(width) * height);
  std::fill(w.composed.begin(), w.composed.end(), 0);
  const Placement placed = Place(w.held.width, w.held.height, width, height, w.scaling);
  const Picture picture = w.held.View();
  w.scaler.Draw(picture, placed,
                w.composed.data() + static_cast<size_t>(placed.y) * width + placed.x,
                static_cast<size_t>(width));
  sdl::ShowRendered(Calls(), w.rendered, w.composed.data());
}

void Draw(Window& w) {
  if (w.held.Empty()) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(w.window, &width, &height);
  if (TooLargeForASurface(width, height)) return DrawBounded(w, width, height);
  if (w.bounded) {
    // Back from such a size: what it held goes.
    std::vector<uint32_t>().swap(w.composed);
    w.bounded = false;
  }
  if (w.throughRenderer) return DrawRendered(w);
  SDL_Surface* target = SDL_GetWindowSurface(w.window);
  if (!target) return DrawRendered(w);
  const Placement placed = Place(w.held.width, w.held.height, target->w, target->h, w.scaling);
  const Picture picture = w.held.View();
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  const bool whole =
      w.cleared != target || w.clearedWidth != target->w || w.clearedHeight != target->h;
  if (whole) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    w.cleared = target;
    w.clearedWidth = target->w;
    w.clearedHeight = target->h;
  }
  uint8_t* origin = static_cast<uint8_t*>(target->pixels) +
                    static_cast<size_t>(placed.y) * target->pitch +
                    static_cast<size_t>(placed.x) * target->format->BytesPerPixel;
  const Uint32 format = target->format->format;
  if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
      target->pitch % 4 == 0) {
    w.scaler.Draw(picture, placed, reinterpret_cast<uint32_t*>(origin),
                  static_cast<size_t>(target->pitch) / 4);
  } else {
    // Another visual's format: scaled first, then converted by SDL.
    Reserve(w.composed, static_cast<size_t>(placed.width) * placed.height);
    w.scaler.Draw(picture, placed, w.composed.data(), static_cast<size_t>(placed.width));
    SDL_ConvertPixels(placed.width, placed.height, SDL_PIXELFORMAT_RGB888, w.composed.data(),
                      placed.width * 4, format, origin, target->pitch);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) {
    SDL_UpdateWindowSurface(w.window);
  } else {
    const SDL_Rect rect{placed.x, placed.y, placed.width, placed.height};
    SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
  }
}

// An SDL event as the viewer's; false for those it keeps to itself (after drawing again where
// the window changed) or has no use for.
bool Translate(Window& w, const SDL_Event& e, Event& event) {
  event = Event{};
  switch (e.type) {
    case SDL_QUIT:
      event.kind = Event::Close;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event.kind = Event::Close;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          Draw(w);
          return false;
        default:
          return false;
      }
    case SDL_KEYDOWN:
      event.kind = Event::KeyDown;
      event.key = KeyOf(e.key.keysym.sym);
      event.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      event.repeat = e.key.repeat != 0;
      return true;
    case SDL_MOUSEBUTTONDOWN:
      event.kind = Event::Click;
      event.x = e.button.x;
      event.y = e.button.y;
      return true;
    case SDL_FINGERDOWN:
      event.kind = Event::Click;
      return true;
    case SDL_MOUSEMOTION:
      event.kind = Event::PointerMove;
      event.x = e.motion.x;
      event.y = e.motion.y;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Start(const char* program, unsigned lostCode, std::string& error) {
  if (Started) return true;
  if (!LoadSdl(error)) return false;
  SDL_SetMainReady();
  // A click pauses the player, also the one that gives the window the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  LostLine = std::string(program) + ": the display was lost; the window is gone\n";
  std::string reason;
  if (!sdl::StartVideo(Calls(), program, LostLine.c_str(), lostCode, reason)) {
    error = "no display here (" + reason + ")";
    return false;
  }
  Started = true;
  return true;
}

bool UsableArea(int& width, int& height) {
  SDL_Rect area{};
  if (!Started || SDL_GetDisplayUsableBounds(0, &area) != 0) return false;
  width = area.w;
  height = area.h;
  return true;
}

Window* Open(const WindowRequest& request, std::string& error) {
  auto w = std::make_unique<Window>();
  if (request.host) {
    w->window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(request.host));
    w->hosted = true;
  } else {
    const bool wayland = !SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland");
    w->window = SDL_CreateWindow(request.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 request.width, request.height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // An output scaled by 2 gives a Wayland window twice its size in pixels, but SDL's
    // framebuffer only its size, which the compositor then enlarges (blurred, on most). A
    // renderer's output has every pixel, so the picture is placed and scaled on those: crisp at
    // any scale. Without a renderer, the framebuffer as elsewhere.
    if (w->window && wayland) {
      w->rendered.renderer = SDL_CreateRenderer(w->window, -1, 0);
      w->throughRenderer = w->rendered.renderer != nullptr;
    }
  }
  if (!w->window) {
    error = SDL_GetError();
    return nullptr;
  }
  if (request.fullscreen) SetFullscreen(w.get(), true);
  ++OpenWindows;
  return w.release();
}

void Close(Window* window) {
  if (!window) return;
  if (window->rendered.texture) SDL_DestroyTexture(window->rendered.texture);
  if (window->rendered.renderer) SDL_DestroyRenderer(window->rendered.renderer);
  void* display = X11DisplayOf(window->window);
  SDL_DestroyWindow(window->window);
  delete window;
  if (--OpenWindows == 0 && Started) {
    // SDL may still have woken the gone window meanwhile; that is no fault of the program's.
    x11::ForgiveWindowErrors(display);
    SDL_Quit();
    Started = false;
  }
}

void Present(Window* window, const Picture& picture, Scaling scaling) {
  Window& w = *window;
  w.scaling = scaling;
  w.held.Keep(picture);
  Draw(w);
}

bool NextEvent(Window* window, Event& event, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  SDL_Event e;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    const bool got =
        left > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(left)) != 0 : SDL_PollEvent(&e) != 0;
    if (!got) return false;
    if (Translate(*window, e, event)) return true;
  }
}

void SetScaling(Window* window, Scaling scaling) {
  if (window->scaling == scaling) return;
  window->scaling = scaling;
  window->cleared = nullptr;  // the picture's old place black again
  Draw(*window);
}

void SetTitle(Window* window, const char* title) {
  if (!window->hosted) SDL_SetWindowTitle(window->window, title);
}

void SetFullscreen(Window* window, bool on) {
  Window& w = *window;
  if (on == w.fullscreen) return;
  void* display = X11DisplayOf(w.window);
  if (on && display && !x11::WindowManagerRuns(display)) {
    // No window manager to ask: the window itself covers its display, frameless as every window
    // is then.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.window)), &bounds) != 0)
      return;
    SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
    SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
    SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
    SDL_SetWindowSize(w.window, bounds.w, bounds.h);
    SDL_RaiseWindow(w.window);
    w.placedByHand = true;
  } else if (!on && w.placedByHand) {
    SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
    SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
    w.placedByHand = false;
  } else {
    SDL_SetWindowFullscreen(w.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  w.fullscreen = on;
  Draw(w);
}

bool Refreshed(const Window*) {
  return true;
}

bool IsFullscreen(const Window* window) {
  return window->fullscreen;
}

}  // namespace viewer
