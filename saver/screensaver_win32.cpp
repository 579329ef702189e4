// zelvane.scr: the show as a Windows screensaver. Windows starts it with /s to run, with
// /p HWND to draw its preview into the little screen of the settings page, and with /c (or
// nothing at all) for its settings. The show plays paced, again and again, in the folder the
// settings name.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "harness/show_files.h"
#include "platform/headless.h"
#include "platform/text_win32.h"
#include "player/player.h"
#include "saver/arguments.h"
#include "saver/settings_win32.h"

namespace {

constexpr const char* Title = "Zelvane screensaver";

const char* Usage =
    "zelvane.scr /s runs the screensaver, /p HWND draws its preview into the window HWND, /c or "
    "no switch opens its settings.";

// A real move of the pointer, not the one Windows reports where it stands.
constexpr int MoveSlack = 4;

// Black over every monitor but the primary one, where the player's full-screen window is; input
// on any of them ends the screensaver as it does on the player's.
LRESULT CALLBACK CoverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static POINT first{};
  static bool moved = false;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ExitProcess(0);
    case WM_MOUSEMOVE: {
      POINT at;
      GetCursorPos(&at);
      if (!moved) {
        first = at;
        moved = true;
      } else if (std::abs(at.x - first.x) > MoveSlack || std::abs(at.y - first.y) > MoveSlack) {
        ExitProcess(0);
      }
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
  const RECT& r = info.rcMonitor;
  CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"ZelvaneCover", L"", WS_POPUP | WS_VISIBLE,
                  r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                  GetModuleHandleW(nullptr), nullptr);
  return TRUE;
}

// A class of black windows of ours.
void RegisterBlackClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW black{};
  black.lpfnWndProc = procedure;
  black.hInstance = GetModuleHandleW(nullptr);
  black.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  black.lpszClassName = name;
  RegisterClassW(&black);
}

void CoverOtherMonitors() {
  RegisterBlackClass(L"ZelvaneCover", CoverProcedure);
  EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0);
}

// The preview draws into a window of ours that fills the settings page's little screen: when
// the page goes, its windows go with it, and so does the screensaver.
LRESULT CALLBACK PreviewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) ExitProcess(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND PreviewWindow(HWND parent) {
  RegisterBlackClass(L"ZelvanePreview", PreviewProcedure);
  RECT inside{};
  if (!GetClientRect(parent, &inside)) return nullptr;
  return CreateWindowExW(0, L"ZelvanePreview", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                         inside.right, inside.bottom, parent, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// A folder setting may be as long as Windows allows; the box wraps it.
void Complain(const std::string& text) {
  platform::TextBox(nullptr, BreakLongRuns(text, BoxLineLength), Title, MB_OK | MB_ICONERROR);
}

// After the show's own report: which file, in which folder, and where that folder comes from.
void ComplainAboutFolder(const harness::Outcome& show, const std::wstring& folder) {
  std::string sentence = harness::FailureSentence(show, platform::Utf8(folder));
  sentence[0] = 'T';
  const char* from = ReadShowFolder().empty()
                         ? "That folder is zelvane.scr's own, as the screensaver's Show folder "
                           "setting is empty"
                         : "That folder is the screensaver's Show folder setting";
  Complain(sentence + ".\n\n" + from +
           ": set it in the screensaver's settings to a folder holding the seven show files.");
}

int Play(player::Settings settings) {
  const std::wstring folder = ShowFolderToUse();
  // The show reads its files from the current folder.
  if (!SetCurrentDirectoryW(folder.c_str())) {
    if (settings.host) return 1;  // a preview has no room for a box
    Complain("The show folder " + platform::Utf8(folder) + " cannot be opened.");
    return 1;
  }
  settings.loop = true;
  // By whole factors unless asked to fill, also in full screen.
  settings.scaling = ReadFlag(FillFlag) ? viewer::Scaling::Sharp : viewer::Scaling::Whole;
  settings.view = ReadFlag(ShowAloneFlag) ? harness::View::Show : harness::View::Window;
  // The show's own report, as zelvane.exe shows it; a preview has no room for a box.
  if (!settings.host)
    headless::SetReportHook([](const char* text) {
      platform::TextBox(nullptr, text, "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    });
  const player::Outcome outcome = player::Play("zelvane.scr", settings);
  if (!outcome.error.empty() && !settings.host) Complain(outcome.error);
  if (outcome.error.empty() && outcome.show.Failed() && !settings.host)
    ComplainAboutFolder(outcome.show, folder);
  return outcome.error.empty() ? outcome.code : 3;
}

}  // namespace

int main(int argc, char** argv) {
  const SaverArguments arguments =
      ParseSaverArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments.error.empty()) {
    Complain(arguments.error + ".\n\n" + Usage);
    return 2;
  }
  player::Settings settings;
  switch (arguments.mode) {
    case SaverMode::Settings:
      if (!RunSettingsDialog(reinterpret_cast<HWND>(arguments.window))) {
        Complain("The settings dialog cannot be opened (Windows error " +
                 std::to_string(GetLastError()) + ").");
        return 3;
      }
      return 0;
    case SaverMode::Preview: {
      const HWND preview = PreviewWindow(reinterpret_cast<HWND>(arguments.window));
      if (!preview) return 1;  // the window is gone already
      settings.host = reinterpret_cast<uintptr_t>(preview);
      return Play(settings);
    }
    case SaverMode::FullScreen: {
      // Windows may start the screensaver again while it runs; one is enough.
      CreateMutexW(nullptr, FALSE, L"Local\\ZelvaneScreensaver");
      if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
      settings.fullscreen = true;
      settings.endOnInput = true;
      CoverOtherMonitors();
      ShowCursor(FALSE);
      return Play(settings);
    }
  }
  return 0;
}
