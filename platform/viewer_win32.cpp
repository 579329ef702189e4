// The viewer on Windows: a window of its own class whose inside is composed in a 32-bit image
// (the picture scaled, black around it) and put on screen with StretchDIBits; full screen is the
// window without frame over its whole monitor.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/scaling.h"
#include "platform/viewer.h"

// Shows pictures in a Win32 window and turns its messages into events the caller fetches. Present
// hands the picture to `held` and draws at once; WM_PAINT draws the same `held` picture again when
// the system or a change of size or scaling asks for it. Procedure finds its Window through
// GWLP_USERDATA and mostly just queues in `events`, which NextEvent empties while it pumps
// messages. Start must succeed before Open, which needs the registered class, and the Window
// belongs to the caller until Close.
struct viewer::Window {
  HWND window = nullptr;
  bool fullscreen = false;
  // Style and outer rectangle saved on entering full screen and put back on leaving; they mean
  // something only while `fullscreen` is true.
  LONG_PTR windowedStyle = 0;
  RECT windowed{};
  HeldPicture held;  // the last picture, kept for drawing again
  Scaling scaling = Scaling::Whole;
  Scaler scaler;
  std::vector<uint32_t> inside;  // the window's inside as drawn last
  // The size `inside` was composed for. Draw takes a mismatch with the client area as a sign to
  // redo everything, and WM_PAINT zeroes both to force that.
  int insideWidth = 0, insideHeight = 0;
  std::deque<Event> events;
};

namespace viewer {
namespace {

const char* const ClassName = "ZelvaneViewer";
bool Started = false;

// The key's name in the viewers' words (viewer.h).
std::string KeyOf(WPARAM code) {
  // Virtual key codes of letters and digits equal their ASCII capitals and digits, so 'A' (65)
  // becomes "a". Digits lie below 'A' and pass unchanged.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
    return std::string(1, static_cast<char>(code >= 'A' ? code - 'A' + 'a' : code));
  if (code >= VK_F1 && code <= VK_F12) {
    const int n = static_cast<int>(code - VK_F1) + 1;
    // Two-digit names are put together by hand: VK_F12 gives n = 12, hence 'F', '1' and '0' + 2.
    return n < 10 ? std::string{'F', static_cast<char>('0' + n)}
                  : std::string{'F', '1', static_cast<char>('0' + n - 10)};
  }
  struct Named {
    WPARAM code;
    const char* name;
  };
  static constexpr Named Names[] = {
      {VK_SPACE, "Space"},    {VK_RETURN, "Enter"},  {VK_ESCAPE, "Escape"}, {VK_TAB, "Tab"},
      {VK_BACK, "Backspace"}, {VK_DELETE, "Delete"}, {VK_INSERT, "Insert"}, {VK_LEFT, "Left"},
      {VK_RIGHT, "Right"},    {VK_UP, "Up"},         {VK_DOWN, "Down"},     {VK_HOME, "Home"},
      {VK_END, "End"},        {VK_PRIOR, "PageUp"},  {VK_NEXT, "PageDown"},
  };
  for (const Named& n : Names)
    if (n.code == code) return n.name;
  // A key without a name still makes an event, with an empty key.
  return "";
}

// Draws the kept picture into the window's inside: all of it when its size changed, else only
// where the picture goes.
void Draw(Window& w, HDC context) {
  // Open's UpdateWindow can paint before the first Present, when there is no picture yet.
  if (w.held.Empty()) return;
  RECT client{};
  GetClientRect(w.window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  const bool whole = width != w.insideWidth || height != w.insideHeight;
  if (whole) {
    // Zero is black, so this also wipes the previous picture from the borders.
    w.inside.assign(static_cast<size_t>(width) * height, 0);
    w.insideWidth = width;
    w.insideHeight = height;
  }
  const Placement placed = Place(w.held.width, w.held.height, width, height, w.scaling);
  const Picture picture = w.held.View();
  // The target is the picture's top left pixel within the full-width buffer: placed at (20, 50) in
  // a window 1000 wide, it starts at 50 * 1000 + 20 = 50020.
  w.scaler.Draw(picture, placed, w.inside.data() + static_cast<size_t>(placed.y) * width + placed.x,
                static_cast<size_t>(width));
  const int top = whole ? 0 : placed.y, rows = whole ? height : placed.height;
  const int left = whole ? 0 : placed.x, columns = whole ? width : placed.width;
  // The rows drawn as a top-down picture of their own, so that no bottom-up row numbering is
  // involved.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  // The full row length of `inside`, even when fewer columns are drawn, because it tells GDI where
  // the next row starts.
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The source starts at column `left` but row 0, since the pointer already skips `top` rows.
  // Source and target sizes are equal, so nothing is stretched here.
  StretchDIBits(context, left, top, columns, rows, left, 0, columns, rows,
                w.inside.data() + static_cast<size_t>(top) * width, &info, DIB_RGB_COLORS, SRCCOPY);
}

void Push(Window& w, const Event& event) {
  w.events.push_back(event);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages sent during CreateWindowExA come before Open has stored the pointer, and those of
  // DestroyWindow after Close has cleared it.
  if (!w) return DefWindowProcA(window, message, wParam, lParam);
  Event event;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC context = BeginPaint(window, &paint);
      w->insideWidth = w->insideHeight = 0;  // all of it again
      Draw(*w, context);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the picture and its black cover all of it
    case WM_SIZE:
      // The whole inside is invalidated because a new size moves the picture; otherwise painting
      // would be clipped to the newly uncovered strips.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      event.kind = Event::KeyDown;
      event.key = KeyOf(wParam);
      // Bit 29 is set while Alt is down, bit 30 when the key was down already, which marks
      // auto-repeat.
      event.alt = (lParam & (1 << 29)) != 0;
      event.repeat = (lParam & (1 << 30)) != 0;
      // Queued before the default handling, so Alt+F4 yields a KeyDown "F4" with alt first and
      // then, through WM_CLOSE, a Close.
      Push(*w, event);
      // Alt+Enter is ours; other system keys (Alt+F4, Alt+Space) keep their meaning.
      if (message == WM_SYSKEYDOWN && wParam != VK_RETURN)
        return DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_SYSCHAR:
      if (wParam == '\r') return 0;  // no beep for Alt+Enter
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      event.kind = Event::Click;
      // The cast to short keeps the sign: 0xFFFB is -5, not 65531.
      event.x = static_cast<short>(LOWORD(lParam));
      event.y = static_cast<short>(HIWORD(lParam));
      Push(*w, event);
      return 0;
    case WM_MOUSEMOVE:
      event.kind = Event::PointerMove;
      event.x = static_cast<short>(LOWORD(lParam));
      event.y = static_cast<short>(HIWORD(lParam));
      Push(*w, event);
      return 0;
    case WM_CLOSE:
      event.kind = Event::Close;
      Push(*w, event);
      return 0;  // the player decides; Close destroys the window
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool Start(const char*, unsigned, std::string& error) {
  if (Started) return true;
  // Pixels are the screen's own, not enlarged (and blurred) by the system for high resolutions.
  SetProcessDPIAware();
  // Waits as short as a millisecond, for a steady pace.
  timeBeginPeriod(1);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hIcon = LoadIconA(windowClass.hInstance, reinterpret_cast<LPCSTR>(1));
  windowClass.lpszClassName = ClassName;
  if (!RegisterClassA(&windowClass)) {
    error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  Started = true;
  return true;
}

bool UsableArea(int& width, int& height) {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return false;
  // Less the frame and title of a window.
  RECT frame{0, 0, 0, 0};
  // Growing an empty rectangle leaves just the frame: {-8, -31, 8, 8} would take 16 from the width
  // and 39 from the height.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  width = (area.right - area.left) - (frame.right - frame.left);
  height = (area.bottom - area.top) - (frame.bottom - frame.top);
  return width > 0 && height > 0;
}

Window* Open(const WindowRequest& request, std::string& error) {
  auto w = std::make_unique<Window>();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (request.host) {
    // A child filling the host's window, as a screensaver's preview is drawn.
    HWND parent = reinterpret_cast<HWND>(request.host);
    RECT inside{};
    GetClientRect(parent, &inside);
    w->window = CreateWindowExA(0, ClassName, request.title, WS_CHILD | WS_VISIBLE, 0, 0,
                                inside.right, inside.bottom, parent, nullptr, instance, nullptr);
  } else {
    // The requested size is that of the inside, so the frame is added around it.
    RECT frame{0, 0, request.width, request.height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    w->window = CreateWindowExA(0, ClassName, request.title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, instance, nullptr);
  }
  if (!w->window) {
    error = "cannot create the window (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  // Has to precede the calls below, whose messages Procedure could not otherwise tie to this
  // Window.
  SetWindowLongPtrA(w->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
  // Done while a top-level window is still hidden, so that it does not appear framed first. For a
  // hosted child SetFullscreen does nothing.
  if (request.fullscreen) SetFullscreen(w.get(), true);
  if (!request.host) {
    ShowWindow(w->window, SW_SHOW);
    SetForegroundWindow(w->window);
  }
  UpdateWindow(w->window);
  return w.release();
}

void Close(Window* window) {
  if (!window) return;
  // Cleared first, so that messages sent during destruction do not reach a Window about to be
  // deleted.
  SetWindowLongPtrA(window->window, GWLP_USERDATA, 0);
  DestroyWindow(window->window);
  delete window;
}

void Present(Window* window, const Picture& picture, Scaling scaling) {
  Window& w = *window;
  w.scaling = scaling;
  w.held.Keep(picture);
  HDC context = GetDC(w.window);
  Draw(w, context);
  ReleaseDC(w.window, context);
}

// With zero or negative `milliseconds` the pending messages are still pumped once before it
// returns false.
bool NextEvent(Window* window, Event& event, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    MSG message;
    // Dispatching stops as soon as an event is queued; later messages stay in the system's queue
    // for the next call.
    while (window->events.empty() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (!window->events.empty()) {
      event = window->events.front();
      window->events.pop_front();
      return true;
    }
    // Counted anew each round, so messages that yield no event do not prolong the wait. Fractions
    // are cut off: 0.6 ms left counts as 0 and ends it.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    // MWMO_INPUTAVAILABLE makes it return for input already in the queue, even if an earlier peek
    // has seen it.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

void SetScaling(Window* window, Scaling scaling) {
  if (window->scaling == scaling) return;
  window->scaling = scaling;
  // Goes through WM_PAINT, which redraws everything, because the new placement may uncover parts
  // of the old picture.
  InvalidateRect(window->window, nullptr, FALSE);
}

void SetTitle(Window* window, const char* title) {
  SetWindowTextA(window->window, title);
}

void SetFullscreen(Window* window, bool on) {
  Window& w = *window;
  // A hosted child stays in its parent, so its `fullscreen` remains false.
  if (on == w.fullscreen || (GetWindowLongPtrA(w.window, GWL_STYLE) & WS_CHILD)) return;
  if (on) {
    w.windowedStyle = GetWindowLongPtrA(w.window, GWL_STYLE);
    GetWindowRect(w.window, &w.windowed);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(w.window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowLongPtrA(w.window, GWL_STYLE, (w.windowedStyle & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    SetWindowPos(w.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    SetWindowLongPtrA(w.window, GWL_STYLE, w.windowedStyle);
    const RECT& r = w.windowed;
    // SWP_FRAMECHANGED makes the restored style take effect. SWP_SHOWWINDOW matters for a window
    // opened in full screen: its style was saved before it was shown and lacks WS_VISIBLE.
    SetWindowPos(w.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  w.fullscreen = on;
  InvalidateRect(w.window, nullptr, FALSE);
}

// Refreshes are not tracked here, so a caller that draws only after one is never held back.
bool Refreshed(const Window*) {
  return true;
}

bool IsFullscreen(const Window* window) {
  return window->fullscreen;
}

}  // namespace viewer
