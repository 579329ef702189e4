// play: the show in a viewer window at a steady pace, through the paced player.
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/show_files.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "player/bindings.h"
#include "player/player.h"

namespace {

// Defines the play command: a table of its options, its help text and one function that copies the
// parsed options into player settings, runs the player and turns the outcome into an exit code.
// The command record at the end ties these together. An option lives in two places, its row here
// and the read under the same name in the function below, so the two must change together.
constexpr KitOption PlayOptions[] = {
    Number("--fps", "F", 0, 1000, 60, "frames per second; 0 runs as fast as possible"),
    Number("--from", "N", 1, ShowFrameCount, 1, "start at frame N"),
    Choice("--view", "V", "window show",
           "window: the whole window image, as the original; show: the 640 x 480 picture",
           "window"),
    Choice(
        "--scaling", "S", "whole sharp",
        "whole: by the largest whole factor that fits, the exact pixels; sharp: fill it, smoothly",
        "whole in a window, sharp in full screen"),
    Number("--scale", "K", 1, 8, 1,
           "open the window K times the picture's size (what fits the screen)"),
    Flag("--fullscreen", "start in full screen"),
    Flag("--loop", "start the show again after its closing picture, for ever"),
    Flag("--report-pace", "at the end, print the pace shown: frames per second, repeats, skips"),
};

// Built at run time because the key list comes from KeyLines. It must stay above PlayCommand,
// which takes its c_str() during static initialisation: objects in one file are initialised in
// order of definition.
const std::string PlayAbout = std::string(
                                  "Runs the show on the files in the current folder and shows it "
                                  "frame by frame in a\n"
                                  "window of its own at a steady pace: the paced player. The "
                                  "closing picture stays a\n"
                                  "moment, then the window closes (or, with --loop, the show "
                                  "starts again). The title\n"
                                  "shows the frame number. The window can be resized; the picture "
                                  "stays centred on black.\n"
                                  "\n") +
                              "Keys and pointer:\n" + player::KeyLines(player::Where::Window) +
                              "\n"
                              "The show flashes: its tiles flare all over the picture many times "
                              "a second. If\n"
                              "flashing lights can affect you, watch it paused and step through "
                              "it, or not at all.\n";

int Play(const KitArguments& line) {
  const char* command = "play";
  player::Settings settings;
  // The reader has refused any word but the table's choices.
  if (const char* view = line.Text("--view")) harness::ViewNamed(view, settings.view);
  // Without the option the settings keep their own initial scaling, since the default depends on
  // full screen. Any word but "sharp" gives Whole, so a third choice in the table needs a branch
  // here.
  if (const char* scaling = line.Text("--scaling"))
    settings.scaling =
        std::strcmp(scaling, "sharp") == 0 ? viewer::Scaling::Sharp : viewer::Scaling::Whole;
  // Here 0 is a real value, unpaced running, and not a sign that the option is missing.
  settings.fps = line.Number("--fps");
  settings.from = line.Number("--from");
  // The table holds K to 1 to 8, so the narrowing loses nothing.
  settings.scale = static_cast<int>(line.Number("--scale"));
  settings.fullscreen = line.Flag("--fullscreen");
  settings.loop = line.Flag("--loop");
  settings.reportPace = line.Flag("--report-pace");

  const std::string advice = "; run it from a desktop session, or 'zelvane-kit trace' without one";
#if defined(__linux__)
  // Asked without a display, SDL would probe and complain on its own before falling back.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return KitError(command,
                    "cannot open a window: no display here (neither DISPLAY nor WAYLAND_DISPLAY "
                    "is set)" +
                        advice,
                    ExitCannotWrite);
#endif
  const player::Outcome outcome = player::Play("zelvane-kit play", settings);
  if (outcome.code < 0) {
    // A prefix test: "no display found" would match, "found no display" would not. It depends on
    // the player's wording, and other errors go out without the advice.
    const bool noDisplay = outcome.error.rfind("no display", 0) == 0;
    return KitError(command, "cannot open a window: " + outcome.error + (noDisplay ? advice : ""),
                    ExitCannotWrite);
  }
  return harness::ReportOutcome(command, outcome.show);
}

}  // namespace

// The first empty braces stand where RecordCommand names its arguments: play takes none.
const KitCommand PlayCommand = {
    "play",
    "the paced player: the show in a window at a steady pace, with pause, steps and loop",
    {},
    PlayOptions,
    PlayAbout.c_str(),
    nullptr,
    true,
    Play,
    {},
};
