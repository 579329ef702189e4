// preview-host.exe: stands in for the screensaver page of Windows' display settings, a window
// with a little screen in it whose handle the screensaver gets for its preview.
//   preview-host.exe SCR FORM WIDTH HEIGHT
// Opens a window at the screen's top-left corner with a black WIDTH x HEIGHT screen 20 pixels in,
// starts "SCR /p HWND" (FORM "space") or "SCR /p:HWND" (FORM "colon") with the screen's handle,
// and prints "child X Y WIDTH HEIGHT" (in screen pixels) once the screensaver has put the window
// the show is drawn in there. When a file named "close" appears in the current folder, it closes
// its window, as the settings page does when it goes, and prints "ended CODE" once the screensaver
// has ended (or "still running" after 10 s, and then exits 1); a screensaver that ended on its own
// before is reported as such.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: preview-host.exe SCR space|colon WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  WNDCLASSA host{};
  host.lpfnWndProc = HostProcedure;
  host.hInstance = GetModuleHandleA(nullptr);
  host.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  host.lpszClassName = "PreviewHost";
  RegisterClassA(&host);
  // The little screen is a window of its own, as in the settings page; neither paints over the
  // screensaver's child.
  const HWND window =
      CreateWindowExA(0, "PreviewHost", "Preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                      0, width + 40, height + 40, nullptr, nullptr, host.hInstance, nullptr);
  WNDCLASSA little = host;
  little.lpfnWndProc = DefWindowProcA;
  little.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  little.lpszClassName = "PreviewScreen";
  RegisterClassA(&little);
  const HWND screen =
      CreateWindowExA(0, "PreviewScreen", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20,
                      width, height, window, nullptr, host.hInstance, nullptr);
  Pump();

  const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(screen));
  std::string command = std::string("\"") + argv[1] + "\" /p" +
                        (std::string(argv[2]) == "colon" ? ":" : " ") + handle;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("cannot start %s\n", command.c_str());
    return 1;
  }
  bool reported = false, early = false;
  while (GetFileAttributesA("close") == INVALID_FILE_ATTRIBUTES) {
    Pump();
    // The window the show is drawn in: the innermost of the screensaver's windows in the
    // screen (its own child holds the player's).
    HWND child = GetWindow(screen, GW_CHILD), inner = nullptr;
    int depth = 0;
    for (; child; child = GetWindow(child, GW_CHILD), ++depth) inner = child;
    if (depth >= 2 && !reported) {
      RECT r;
      GetClientRect(inner, &r);
      POINT origin{0, 0};
      ClientToScreen(inner, &origin);
      std::printf("child %ld %ld %ld %ld\n", origin.x, origin.y, r.right, r.bottom);
      std::fflush(stdout);
      reported = true;
    }
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      early = true;
      break;
    }
  }
  DestroyWindow(window);
  Pump();
  for (int i = 0; i < 500 && WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT; ++i) Pump();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (code == STILL_ACTIVE) {
    std::printf("still running\n");
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  std::printf("%s %lu\n", early ? "ended before its window went, with" : "ended", code);
  return 0;
}
