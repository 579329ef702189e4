// frame: the window image after one frame, as a PNG picture.
#include <cstdio>
#include <string>
#include <vector>

#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/capture.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "pictures/pictures.h"

namespace {

// Frame reads these by position: Argument(0) is N and Argument(1) is OUT, so the order here and
// the two calls there must change together.
constexpr const char* FrameArguments[] = {"N", "OUT"};
constexpr KitOption FrameOptions[] = {
    ViewOption,
    Flag("--mosaic", "the whole 1,280 x 960 mosaic of the four presented images instead"),
    ScaleOption,
};

// Checks the whole command line before the show starts, so a bad N, a folder or an unknown
// extension is refused without running any frame. The picture itself is written inside the
// observer, while the wanted frame is the one on display.
int Frame(const KitArguments& line) {
  const char* command = "frame";
  const char* numberText = line.Argument(0);
  const char* out = line.Argument(1);
  Framing framing;
  // A value here means the line is already answered, so its exit code is passed on as it is.
  if (const std::optional<int> done = ReadFraming(line, framing)) return *done;
  long number = 0;
  if (!ParseWholeNumber(numberText, 1, ShowFrameCount, number))
    return KitError(command,
                    "N must be a frame from 1 to " + std::to_string(ShowFrameCount) + ", not '" +
                        numberText + "'",
                    ExitUsage);

  // Only used in the message for a folder, to suggest a file name: frame 383 gives
  // "frame-0383.png".
  char example[32];
  std::snprintf(example, sizeof example, "frame-%04ld.png", number);
  if (const std::optional<int> done = RefuseFolder(command, out, example)) return *done;
  if (!PictureFormat(out)) return KitError(command, PictureFormatMessage(out), ExitUsage);

  // The lambdas below set these by reference, since their return value cannot carry an exit code.
  // They tell a frame that never came from one that came but could not be written.
  bool reached = false, failed = false;
  harness::WindowImage image = harness::ViewImage(framing.view);
  harness::FrameObserver observer;
  observer.canvas = [&] { return image.AsCanvas(); };
  observer.shown = [&](const harness::FrameShown&) {
    reached = true;
    std::string error;
    if (!WriteFramedPicture(out, image.AsCanvas(), framing, error))
      failed = KitError(command, error, ExitCannotWrite) != 0;
    return false;
  };
  // The range holds the wanted frame alone, so both ends are the same number.
  const int code = harness::ReportOutcome(command, harness::RunShow({number, number}, observer));
  if (code != 0) return code;
  // The error line was already printed in the observer, so only the code is left to give.
  if (failed) return ExitCannotWrite;
  // Only a show that quits early (never the sample one) ends normally before its last frame.
  if (!reached)
    return KitError(command, "the show ended before frame " + std::to_string(number),
                    ExitShowFailed);
  return 0;
}

}  // namespace

const KitCommand FrameCommand = {
    "frame",
    "write the window image after one frame as a picture (PNG, JPEG...)",
    FrameArguments,
    FrameOptions,
    "Runs the show headless on the files in the current folder up to frame N and writes what its\n"
    "window shows then as a picture of 1,024 x 790 pixels. Frames count from 1 as in\n"
    "'zelvane-kit trace'; the last one, 1930, is the closing picture. OUT's extension names the\n"
    "format: .png, .bmp, .tga (exact) or .jpg/.jpeg (JPEG at quality 95). A PNG of at most 256\n"
    "colours (every frame of the show) is paletted.\n",
    nullptr,
    true,
    Frame,
    {},
};
