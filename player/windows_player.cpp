// zelvane-play.exe: the show at a steady 60 frames per second, for a double-click in the folder
// of its files. A Windows program without a console: what goes wrong is said in a box.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "harness/show_files.h"
#include "platform/headless.h"
#include "platform/text_win32.h"
#include "player/player.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The show's own report, as zelvane.exe shows it.
  headless::SetReportHook([](const char* text) {
    platform::TextBox(nullptr, text, "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  });
  const player::Outcome outcome = player::Play("zelvane-play", player::Settings{});
  if (outcome.code < 0) {
    platform::TextBox(nullptr, "Zelvane cannot open its window: " + outcome.error, "Zelvane",
                      MB_OK | MB_ICONERROR);
    return 3;
  }
  // After the show's own report, in English: which file, and what to do.
  if (outcome.code == 1 && !outcome.show.file.empty()) {
    std::string sentence = harness::FailureSentence(outcome.show, "this folder");
    sentence[0] = 'T';
    platform::TextBox(nullptr,
                      sentence + ". Keep the seven show files of the zip beside zelvane-play.exe.",
                      "Zelvane", MB_OK | MB_ICONERROR);
  }
  return outcome.code;
}
