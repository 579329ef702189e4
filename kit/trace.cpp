// trace: the show headless, one line per presented frame with checksums of what it showed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kit/kit.h"
#include "kit/options.h"
#include "kit/show_files.h"
#include "kit/trace_line.h"
#include "kit/window_image.h"
#include "platform/headless.h"
#include "runtime/runtime.h"
#include "show/show.h"

namespace {

const char* TraceHelp =
    "Usage: zelvane-kit trace [--frames N]\n"
    "\n"
    "Runs the show headless on the files in the current folder and prints one line per frame:\n"
    "  <frame> <main> <background> <palette>\n"
    "the frame number from 1, then CRC-32s of the main image's pixels as presented at the end of\n"
    "the frame, of the background image's pixels as presented at its start, and of the main\n"
    "image's 1,024 palette bytes.\n"
    "\n"
    "Options:\n"
    "  --frames N   stop after N frames (N >= 1)\n"
    "  -h, --help   show this help\n";

}  // namespace

int TraceCommand(int argc, char** argv) {
  long limit = 0;
  const int parsed = ParseKitCommandLine("trace", TraceHelp, argc, argv,
                                         {{"--frames", &limit, nullptr, 1, 1000000000}}, {}, {});
  if (parsed >= 0) return parsed;

  long frame = 0;
  uint32_t background = 0;
  headless::SetPresentHook([&](const platform::PalettedImage& image, int x, int y) {
    if (x == 640 && y == 0) {
      background = PixelCrc(image);
      return;
    }
    if (x != 0 || y != 0) return;
    ++frame;
    std::string line;
    try {
      line = TraceLine(frame, image, background);
    } catch (const std::bad_alloc&) {
      throw KitOutOfMemory{};  // the kit's line, not the show's report
    }
    errno = 0;
    // A reader that went away (`trace | head -1` with SIGPIPE ignored) ends the run.
    if (std::printf("%s\n", line.c_str()) < 0 || std::ferror(stdout))
      throw ProgramEnd{ReportStandardOutputError("trace", errno)};
    if (frame == limit) throw ProgramEnd{0};
  });
  const int code = RunShowForKit("trace");
  headless::SetPresentHook(nullptr);
  std::fflush(stdout);
  return code;
}
