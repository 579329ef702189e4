// The show's window on SDL2 (X11 and Wayland on Linux, Cocoa on macOS): events become the
// Windows messages the window procedure reads, and each group of presentations is composed
// into the window's own framebuffer and put on screen when the group ends.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/own_dispatch.h"
#include "platform/paletted.h"
#include "platform/platform.h"
#include "platform/sdl_hook.h"
#include "platform/sdl_start.h"

namespace {

sdl::GroupShownHook GroupShown;

SDL_Window* Window = nullptr;
platform::WindowProcedure Procedure = nullptr;

// One group of presentations: where it draws, and which parts of the window it covered.
SDL_Surface* Target = nullptr;
bool Direct = false;             // drawing straight into the window's pixels
std::vector<uint32_t> Composed;  // otherwise into this 0x00RRGGBB image, converted at the end
uint32_t* Image = nullptr;
int ImageWidth = 0, ImageHeight = 0;
SDL_Rect Covered[8];
int CoveredCount = 0;
platform::PalettedGroup Group;  // the group's drawing: a picture's repeats copied once drawn
bool GroupOpen = false;
// Where the window has no framebuffer SDL can draw into, the composed image goes to the screen
// through a renderer instead.
sdl::Rendered Rendered;
bool ThroughRenderer = false;

[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr, "zelvane: no display to show the window on (%s)\n", why);
  platform::ExitProcessNow(1);
}

// Windows message numbers for the SDL events that have one; the show only tells close, paint
// and quit apart, and hands everything else to the default procedure.
constexpr uint32_t MessageNull = 0x0000, MessageMove = 0x0003, MessageSize = 0x0005,
                   MessageSetFocus = 0x0007, MessageKillFocus = 0x0008, MessageShowWindow = 0x0018,
                   MessageKeyDown = 0x0100, MessageKeyUp = 0x0101, MessageChar = 0x0102,
                   MessageMouseMove = 0x0200, MessageButtonDown = 0x0201, MessageButtonUp = 0x0202,
                   MessageMouseWheel = 0x020A, MessageMouseLeave = 0x02A3;

uint32_t WindowEventMessage(uint8_t event) {
  switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
      return MessageShowWindow;
    case SDL_WINDOWEVENT_EXPOSED:
      return platform::MessagePaint;
    case SDL_WINDOWEVENT_MOVED:
      return MessageMove;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return MessageSize;
    case SDL_WINDOWEVENT_ENTER:
      return MessageMouseMove;
    case SDL_WINDOWEVENT_LEAVE:
      return MessageMouseLeave;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return MessageSetFocus;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return MessageKillFocus;
    case SDL_WINDOWEVENT_CLOSE:
      return platform::MessageClose;
    default:
      return MessageNull;
  }
}

platform::Message MessageFor(const SDL_Event& event) {
  platform::Message record;
  if (event.type == SDL_QUIT) {
    // Like a posted WM_QUIT: it belongs to no window and ends the loop after its frame.
    record.message = platform::MessageQuit;
    return record;
  }
  uint32_t windowId = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      windowId = event.window.windowID;
      record.message = WindowEventMessage(event.window.event);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      windowId = event.key.windowID;
      record.message = event.type == SDL_KEYDOWN ? MessageKeyDown : MessageKeyUp;
      record.wParam = static_cast<uintptr_t>(event.key.keysym.sym);
      break;
    case SDL_TEXTINPUT:
      windowId = event.text.windowID;
      record.message = MessageChar;
      record.wParam = static_cast<unsigned char>(event.text.text[0]);
      break;
    case SDL_MOUSEMOTION:
      windowId = event.motion.windowID;
      record.message = MessageMouseMove;
      record.lParam =
          static_cast<intptr_t>((event.motion.y & 0xFFFF) << 16 | (event.motion.x & 0xFFFF));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      windowId = event.button.windowID;
      record.message = event.type == SDL_MOUSEBUTTONDOWN ? MessageButtonDown : MessageButtonUp;
      record.lParam =
          static_cast<intptr_t>((event.button.y & 0xFFFF) << 16 | (event.button.x & 0xFFFF));
      break;
    case SDL_MOUSEWHEEL:
      windowId = event.wheel.windowID;
      record.message = MessageMouseWheel;
      break;
    default:
      break;  // device, clipboard, keymap and other system news: a message for no window
  }
  if (Window && windowId != 0 && windowId == SDL_GetWindowID(Window)) record.window = Window;
  return record;
}

}  // namespace

namespace platform {

WindowHandle CreateShowWindow(const char* title, int x, int y, int width, int height) {
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
  // Closing the window is the window's destruction, not a quit request: the procedure decides.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
  std::string reason;
  if (!sdl::StartVideo(sdl::Linked(), "zelvane",
                       "zelvane: the display was lost; the window is gone\n", 1, reason))
    NoDisplay(reason.c_str());
  // The runtime's orderly end; ending at once (the window's destruction) skips it.
  std::atexit(SDL_Quit);
  Window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_SHOWN);
  // Windows would hand the show a null window and let it crash later; say so instead.
  if (!Window) NoDisplay(SDL_GetError());
  Procedure = nullptr;
  return Window;
}

void SetWindowProcedure(WindowHandle, WindowProcedure procedure) {
  Procedure = procedure;
}

bool TakeMessage(Message& record) {
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return false;
  record = MessageFor(event);
  return true;
}

void DispatchTakenMessage(const Message& record) {
  DispatchToProcedure(Procedure, record);
}

intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  return DefaultHandling(Procedure, window, message);
}

// From the first presentation the framebuffer cannot take on, through the renderer; a window
// that can be drawn in neither way ends the program with the window system's reasons.
void BeginRendered(const char* framebufferError) {
  const std::string why = framebufferError ? framebufferError : "";
  ThroughRenderer = true;
  if (!sdl::PrepareRendered(sdl::Linked(), Window, Rendered)) {
    std::fprintf(stderr, "zelvane: cannot draw in the window (%s; %s)\n", why.c_str(),
                 SDL_GetError());
    platform::ExitProcessNow(1);
  }
  ImageWidth = Rendered.width;
  ImageHeight = Rendered.height;
  Composed.resize(static_cast<size_t>(ImageWidth) * ImageHeight);
  Direct = false;
  Image = Composed.data();
}

void BeginPresent(WindowHandle) {
  CoveredCount = 0;
  GroupOpen = false;
  if (ThroughRenderer) return BeginRendered("");
  Target = SDL_GetWindowSurface(Window);
  if (!Target) return BeginRendered(SDL_GetError());
  ImageWidth = Target->w;
  ImageHeight = Target->h;
  Direct = Target->format->format == SDL_PIXELFORMAT_RGB888 && Target->pitch == ImageWidth * 4 &&
           !SDL_MUSTLOCK(Target);
  if (Direct) {
    Image = static_cast<uint32_t*>(Target->pixels);
  } else {
    Composed.resize(static_cast<size_t>(ImageWidth) * ImageHeight);
    Image = Composed.data();
  }
}

void PresentSurface(const PalettedImage& surface, int x, int y) {
  if (!Target && !ThroughRenderer) return;
  if (!GroupOpen) BeginPalettedGroup(Group, Image, ImageWidth, ImageHeight);
  GroupOpen = true;
  DrawPalettedInGroup(Group, surface, x, y);
  SDL_Rect placed{x, y, surface.width, surface.height}, whole{0, 0, ImageWidth, ImageHeight}, part;
  if (CoveredCount < 8 && SDL_IntersectRect(&placed, &whole, &part)) Covered[CoveredCount++] = part;
}

void EndPresent(WindowHandle) {
  if (ThroughRenderer) {
    if (CoveredCount > 0) sdl::ShowRendered(sdl::Linked(), Rendered, Composed.data());
    return;
  }
  if (!Target) return;
  if (!Direct) {
    if (SDL_MUSTLOCK(Target)) SDL_LockSurface(Target);
    for (int i = 0; i < CoveredCount; ++i) {
      const SDL_Rect& r = Covered[i];
      SDL_ConvertPixels(
          r.w, r.h, SDL_PIXELFORMAT_RGB888, Image + static_cast<size_t>(r.y) * ImageWidth + r.x,
          ImageWidth * 4, Target->format->format,
          static_cast<uint8_t*>(Target->pixels) + static_cast<size_t>(r.y) * Target->pitch +
              static_cast<size_t>(r.x) * Target->format->BytesPerPixel,
          Target->pitch);
    }
    if (SDL_MUSTLOCK(Target)) SDL_UnlockSurface(Target);
  }
  if (CoveredCount > 0) SDL_UpdateWindowSurfaceRects(Window, Covered, CoveredCount);
  Target = nullptr;
  if (GroupShown) GroupShown();
}

void ShowErrorReport(const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  // SDL's handlers turn an interrupt into a quit event, which nobody reads while the box is up:
  // the system's own let a signal end the program at once, as the shell expects.
  struct sigaction ending = {}, interrupt = {}, terminate = {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(SIGINT, &ending, &interrupt);
  sigaction(SIGTERM, &ending, &terminate);
  // No owner window, as the runtime's report has it; returns when the user has closed it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Anwendungsfehler", text, nullptr);
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &terminate, nullptr);
}

}  // namespace platform

void sdl::SetGroupShownHook(GroupShownHook hook) {
  GroupShown = std::move(hook);
}
