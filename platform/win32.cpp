// The show window on Windows, with the very calls the show was made for: a window of the system's
// dialog class whose procedure is replaced, messages taken without waiting and dispatched
// untranslated, and every presentation drawn one to one with StretchDIBits into a drawing context
// of the whole window.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paletted.h"
#include "platform/platform.h"
#include "platform/text_win32.h"

namespace platform {
namespace {

WindowProcedure Procedure = nullptr;
// The last message taken, whole: Message keeps only the fields the show reads, but dispatch hands
// the system the time and cursor position too.
MSG Taken = {};
HDC WindowContext = nullptr;
// A group's 8-bit presentations, composed through their palettes as the SDL window does and put
// on the window rectangle by rectangle when the group ends.
std::vector<uint32_t> Composed;
int ComposedWidth = 0, ComposedHeight = 0;
PalettedGroup Group;
RECT Covered[8];
int CoveredCount = 0;

LRESULT CALLBACK ProcedureThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Procedure(window, message, wParam, lParam);
}

struct PaletteBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

}  // namespace

WindowHandle CreateShowWindow(const char* title, int x, int y, int width, int height) {
  Procedure = nullptr;
  return CreateWindowExA(0, "#32770", title, WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  Procedure = procedure;
  SetWindowLongPtrA(static_cast<HWND>(window), GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(&ProcedureThunk));
}

bool TakeMessage(Message& record) {
  if (!PeekMessageA(&Taken, nullptr, 0, 0, PM_REMOVE)) return false;
  record.window = Taken.hwnd;
  record.message = Taken.message;
  record.wParam = Taken.wParam;
  record.lParam = Taken.lParam;
  return true;
}

void DispatchTakenMessage(const Message& record) {
  MSG message = Taken;
  message.hwnd = static_cast<HWND>(record.window);
  message.message = record.message;
  message.wParam = record.wParam;
  message.lParam = record.lParam;
  DispatchMessageA(&message);
}

intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
  return DefWindowProcA(static_cast<HWND>(window), message, wParam, lParam);
}

void BeginPresent(WindowHandle window) {
  WindowContext = GetWindowDC(static_cast<HWND>(window));
  RECT frame{};
  GetWindowRect(static_cast<HWND>(window), &frame);
  ComposedWidth = std::max(0L, frame.right - frame.left);
  ComposedHeight = std::max(0L, frame.bottom - frame.top);
  Composed.resize(static_cast<size_t>(ComposedWidth) * ComposedHeight);
  BeginPalettedGroup(Group, Composed.data(), ComposedWidth, ComposedHeight);
  CoveredCount = 0;
}

void PresentSurface(const PalettedImage& surface, int x, int y) {
  if (!WindowContext || surface.bitsPerPixel == 0 || !surface.pixels) return;
  const RECT placed{std::max(x, 0), std::max(y, 0), std::min(x + surface.width, ComposedWidth),
                    std::min(y + surface.height, ComposedHeight)};
  if (surface.bitsPerPixel == 8 && CoveredCount < 8) {
    DrawPalettedInGroup(Group, surface, x, y);
    if (placed.left < placed.right && placed.top < placed.bottom) Covered[CoveredCount++] = placed;
    return;
  }
  PaletteBitmapInfo info = {};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = surface.width;
  info.header.biHeight = -surface.height;  // rows top-down, as the surface keeps them
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(surface.bitsPerPixel);
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = surface.bitsPerPixel <= 8 ? 1u << surface.bitsPerPixel : 0;
  // The surface's palette entries are blue, green, red, reserved: RGBQUAD's own layout.
  static_assert(sizeof info.colors == 256 * 4);
  std::memcpy(info.colors, surface.palette, sizeof info.colors);
  StretchDIBits(WindowContext, x, y, surface.width, surface.height, 0, 0, surface.width,
                surface.height, surface.pixels, reinterpret_cast<const BITMAPINFO*>(&info),
                DIB_RGB_COLORS, SRCCOPY);
}

void EndPresent(WindowHandle window) {
  for (int i = 0; i < CoveredCount && WindowContext; ++i) {
    // Each rectangle as a 32-bit top-down picture of its own rows, so no source row numbering
    // (which runs the other way in bottom-up pictures) is involved.
    const RECT& r = Covered[i];
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = ComposedWidth;
    info.bmiHeader.biHeight = -(r.bottom - r.top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(WindowContext, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left, 0,
                  r.right - r.left, r.bottom - r.top,
                  Composed.data() + static_cast<size_t>(r.top) * ComposedWidth, &info,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  CoveredCount = 0;
  if (WindowContext) ReleaseDC(static_cast<HWND>(window), WindowContext);
  WindowContext = nullptr;
}

void ShowErrorReport(const char* text) {
  // MessageBoxA, as the original: its text in the system's code page.
  MessageBoxA(nullptr, Ansi(text).c_str(), "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace platform
