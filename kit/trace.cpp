// trace: the show headless, one line per presented frame with checksums of what it showed.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "kit/options.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "show/show.h"

namespace {

uint32_t Crc(const uint8_t* bytes, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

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
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 when the show ends or N frames ran, 1 after the show's error report (on\n"
    "standard error), 2 for a bad command line.\n";

}  // namespace

int TraceCommand(int argc, char** argv) {
  long limit = 0;
  const int parsed = ParseKitCommandLine("trace", TraceHelp, argc, argv,
                                         {{"--frames", &limit, nullptr, 1, 1000000000}}, {}, {});
  if (parsed >= 0) return parsed;

  long frame = 0;
  uint32_t background = 0;
  headless::SetPresentHook([&](const Surface& surface, int x, int y) {
    if (x == 640 && y == 0) {
      background = Crc(surface.pixels.data(), surface.pixels.size());
      return;
    }
    if (x != 0 || y != 0) return;
    ++frame;
    std::printf("%ld %08x %08x %08x\n", frame, Crc(surface.pixels.data(), surface.pixels.size()),
                background, Crc(surface.palette, sizeof surface.palette));
    if (frame == limit) throw ProgramEnd{0};
  });
  const int code = RunShowProgram();
  headless::SetPresentHook(nullptr);
  std::fflush(stdout);
  return code;
}
