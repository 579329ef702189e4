// zelvane-play.exe: the show at a steady 60 frames per second, for a double-click in the folder
// of its files. A Windows program without a console: what goes wrong is said in a box.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/headless.h"
#include "player/player.h"

namespace {

// Our texts are UTF-8; the box takes UTF-16.
void Box(const std::string& text, const char* title, UINT flags) {
  auto wide = [](const std::string& utf8) {
    std::wstring out(utf8.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
  };
  MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), flags);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The show's own report, as zelvane.exe shows it.
  headless::SetReportHook(
      [](const char* text) { Box(text, "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL); });
  const player::Outcome outcome = player::Play("zelvane-play", player::Settings{});
  if (outcome.code < 0) {
    Box("Zelvane cannot open its window: " + outcome.error, "Zelvane", MB_OK | MB_ICONERROR);
    return 3;
  }
  // After the show's own report, in English: which file, and what to do.
  if (outcome.code == 1 && !outcome.show.file.empty())
    Box("The show file '" + outcome.show.file + "' in this folder " + outcome.show.problem +
            ". Keep the seven show files of the zip beside zelvane-play.exe.",
        "Zelvane", MB_OK | MB_ICONERROR);
  return outcome.code;
}
