// What every SDL window of ours does alike, written once for the show's window (platform/sdl.cpp),
// the players' viewer (platform/viewer_sdl.cpp) and the window bench: SDL's start (its hints, a
// video driver that shows something, the end when the display goes) and the way to the screen
// through a renderer where a window has no framebuffer SDL can draw into. The viewer loads SDL
// when its first window opens and calls it through pointers, so these take the calls they make:
// `Linked()` for a program linked with SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/x11_display.h"

namespace sdl {

struct Calls {
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_Init) Init;
  decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_Quit) Quit;
  decltype(&::SDL_CreateRenderer) CreateRenderer;
  decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
  decltype(&::SDL_CreateTexture) CreateTexture;
  decltype(&::SDL_DestroyTexture) DestroyTexture;
  decltype(&::SDL_UpdateTexture) UpdateTexture;
  decltype(&::SDL_RenderClear) RenderClear;
  decltype(&::SDL_RenderCopy) RenderCopy;
  decltype(&::SDL_RenderPresent) RenderPresent;
};

inline Calls Linked() {
  return {
      ::SDL_SetHint,        ::SDL_Init,           ::SDL_GetCurrentVideoDriver, ::SDL_GetError,
      ::SDL_Quit,           ::SDL_CreateRenderer, ::SDL_GetRendererOutputSize, ::SDL_CreateTexture,
      ::SDL_DestroyTexture, ::SDL_UpdateTexture,  ::SDL_RenderClear,           ::SDL_RenderCopy,
      ::SDL_RenderPresent};
}

// SDL falls back to drivers that show nothing when it finds no display; a show needs one.
inline bool ShowsNothing(const char* driver) {
  return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") ||
         !std::strcmp(driver, "evdev");
}

// SDL's video started for a window of the show's; false with the reason, naming the display
// that could not be opened (and SDL closed again), when it cannot start or finds no display. Set
// hints of the caller's own before. With `lostLine` (kept for the program's life), a display that
// goes away or an X error on the window ends the program at once, with that line or one naming
// `program`, and `lostCode`.
inline bool StartVideo(const Calls& sdl, const char* program, const char* lostLine,
                       unsigned lostCode, std::string& reason) {
  // A window of a show should leave the desktop's compositor alone.
  sdl.SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (const char* drivers = x11::DriversWithoutWayland())
    sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers);
  // Set before SDL starts, so that SDL hands errors on to it and puts it back at the close.
  if (lostLine) x11::EndOnWindowErrors(program, lostCode);
  if (sdl.Init(SDL_INIT_VIDEO) != 0) {
    reason = x11::NoDisplayReason(nullptr);
    return false;
  }
  const char* driver = sdl.GetCurrentVideoDriver();
  if (ShowsNothing(driver)) {
    reason = x11::NoDisplayReason(driver);
    sdl.Quit();
    return false;
  }
  // X11's own shared-memory framebuffer is several times faster for us than SDL's default of a
  // texture through OpenGL, which without a GPU is a software rasteriser.
  if (!std::strcmp(driver, "x11")) sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Xlib's own end would run SDL_Quit, which waits for the dead connection for ever.
  if (lostLine) x11::EndWhenDisplayIsLost(lostLine, lostCode);
  return true;
}

// A window without a framebuffer SDL can draw into (visuals of depth 8 or 30, say): its
// 0x00RRGGBB image goes to the screen as a texture through a renderer.
struct Rendered {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // the texture's, the renderer's output size
};

// The renderer (made the first time) and a texture of its output's size (made again when that
// changes); false without them, SDL's error saying why.
inline bool PrepareRendered(const Calls& sdl, SDL_Window* window, Rendered& r) {
  if (!r.renderer) r.renderer = sdl.CreateRenderer(window, -1, 0);
  if (!r.renderer) return false;
  int width = 0, height = 0;
  if (sdl.GetRendererOutputSize(r.renderer, &width, &height) != 0 || width <= 0 || height <= 0)
    return false;
  if (r.texture && width == r.width && height == r.height) return true;
  if (r.texture) sdl.DestroyTexture(r.texture);
  r.texture = sdl.CreateTexture(r.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
  r.width = width;
  r.height = height;
  return r.texture != nullptr;
}

// Puts `image` (the texture's size, rows `width` pixels apart) on the screen.
inline void ShowRendered(const Calls& sdl, const Rendered& r, const uint32_t* image) {
  sdl.UpdateTexture(r.texture, nullptr, image, r.width * 4);
  sdl.RenderClear(r.renderer);
  sdl.RenderCopy(r.renderer, r.texture, nullptr, nullptr);
  sdl.RenderPresent(r.renderer);
}

}  // namespace sdl
