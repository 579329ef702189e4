// frame: the window image after one frame, as a PNG picture.
#include <string>
#include <vector>

#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "pictures/pictures.h"

namespace {

constexpr const char* FrameArguments[] = {"N", "OUT"};
constexpr KitOption FrameOptions[] = {
    Flag("--mosaic", "the whole 1,280 x 960 mosaic of the four presented images instead"),
    Number("--scale", "K", 1, 8, 1, "enlarge K times with nearest-neighbour pixels"),
};

int Frame(const KitArguments& line) {
  const char* command = "frame";
  const char* numberText = line.Argument(0);
  const char* out = line.Argument(1);
  const long scale = line.Number("--scale");
  const bool mosaic = line.Flag("--mosaic");
  long number = 0;
  if (!ParseWholeNumber(numberText, 1, ShowFrameCount, number))
    return KitError(command,
                    "N must be a frame from 1 to " + std::to_string(ShowFrameCount) + ", not '" +
                        numberText + "'",
                    ExitUsage);

  if (!PictureFormat(out)) return KitError(command, PictureFormatMessage(out), ExitUsage);

  bool reached = false, failed = false;
  harness::WindowImage image = harness::ShowWindowImage(mosaic);
  harness::FrameObserver observer;
  observer.canvas = [&] { return image.AsCanvas(); };
  observer.shown = [&](const harness::FrameShown&) {
    reached = true;
    std::vector<uint8_t> rgb;
    harness::ScaledRgb(image, static_cast<int>(scale), rgb);
    std::string error;
    if (!WritePicture(out, rgb.data(), image.width * static_cast<int>(scale),
                      image.height * static_cast<int>(scale), error))
      failed = KitError(command, error, ExitCannotWrite) != 0;
    return false;
  };
  const int code = harness::ReportOutcome(command, harness::RunShow({number, number}, observer));
  if (code != 0) return code;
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
    "format: .png, .bmp, .tga (exact) or .jpg/.jpeg (JPEG at quality 95).\n",
    nullptr,
    true,
    Frame,
    {},
};
