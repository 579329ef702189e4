// trace: the show headless, one line per presented frame with checksums of what it showed.
#include "harness/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/harness.h"
#include "harness/show_files.h"
#include "kit/kit.h"
#include "kit/options.h"

namespace {

// Turns each line the trace observer makes into a line on standard output while the show runs. The
// callback's result steers the run: a failed write stops it, and the code kept from that failure
// outranks the show's own outcome.
constexpr KitOption TraceOptions[] = {
    Number("--frames", "N", 1, 1000000000, 0, "stop after N frames", "all"),
};

int Trace(const KitArguments& arguments) {
  const long limit = arguments.Number("--frames");

  int failure = 0;
  const harness::FrameObserver observer = harness::TraceObserver([&](const std::string& line) {
    // Cleared so that the errno reported below cannot be left over from work done before this
    // line's write.
    errno = 0;
    // A reader that went away (`trace | head -1` with SIGPIPE ignored) ends the run.
    if (std::printf("%s\n", line.c_str()) < 0 || std::ferror(stdout)) {
      failure = ReportStandardOutputError("trace", errno);
      return false;
    }
    return true;
  });
  harness::Frames frames;
  // 0 is the default, below the option's minimum of 1, and means no limit: frames.to then keeps
  // its initial value. With --frames 5 it becomes 5.
  if (limit) frames.to = limit;
  const int code = harness::ReportOutcome("trace", harness::RunShow(frames, observer));
  // A run stopped by the callback has an outcome of its own, so the output failure must be checked
  // first.
  return failure ? failure : code;
}

}  // namespace

const KitCommand TraceCommand = {
    "trace",
    "run the show headless and print one checksum line per frame",
    {},
    TraceOptions,
    "Runs the show headless on the files in the current folder and prints one line per frame:\n"
    "  <frame> <main> <background> <palette>\n"
    "the frame number from 1, then CRC-32s of the main image's pixels as presented at the end of\n"
    "the frame, of the background image's pixels as presented at its start, and of the main\n"
    "image's 1,024 palette bytes.\n",
    nullptr,
    true,
    Trace,
    {},
};
