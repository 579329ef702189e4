// bench: the whole show headless, timed; with and without turning each presentation into the
// 32-bit window image a real window would need, and beside it two copies of the background a
// frame, memcpy's speed for the passes over it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/show_files.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "show/show.h"

namespace {

constexpr KitOption BenchOptions[] = {
    Number("--runs", "N", 1, 1000, 5, "time N runs of each"),
};

const char* BenchAbout =
    "Runs the whole show headless on the files in the current folder N times (default 5) and\n"
    "prints the best time of the runs, in seconds, for:\n"
    "  core     the frames with presentations doing nothing\n"
    "  present  the frames with each presentation drawn into a 1024 x 790 32-bit window image\n"
    "  draw     the drawing's part of that run: the presentations alone, timed call by call\n"
    "  copy     a memcpy of the same regions per frame, from a 32-bit image into the window\n"
    "           image: what drawing costs without the palette\n"
    "  draw/copy  the two's ratio\n"
    "  background-copies  per frame, two memcpys of the 640 x 480 background (there and back):\n"
    "           what reading and writing it twice costs, as the fade and the copy once did\n"
    "  frames   how many frames one run showed\n";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The regions of the window the presentations cover, in the order of the last run.
struct Region {
  int x, y, width, height;
};
std::vector<Region> FrameRegions;

// One run of the show; `frames` counts the main presentations, `drawing` the time spent drawing.
int TimedRun(bool present, std::vector<uint32_t>& image, long& frames, double& seconds,
             double& drawing) {
  frames = 0;
  FrameRegions.clear();
  harness::FrameObserver observer;
  observer.shown = [&](const harness::FrameShown&) {
    ++frames;
    return true;
  };
  if (present) {
    // As the SDL window draws a group, timed call by call.
    observer.canvas = [&] {
      return harness::Canvas{image.data(), ShowWindowWidth, ShowWindowHeight};
    };
    observer.timeComposing = true;
    observer.picture = [&](const platform::PalettedImage& picture, int x, int y) {
      if (FrameRegions.size() >= 4) return;
      const int left = std::max(x, 0), top = std::max(y, 0);
      FrameRegions.push_back({left, top, std::min(x + picture.width, ShowWindowWidth) - left,
                              std::min(y + picture.height, ShowWindowHeight) - top});
    };
  }
  const Clock::time_point start = Clock::now();
  const harness::Outcome outcome = harness::RunShow({}, observer);
  seconds = Seconds(start, Clock::now());
  drawing = outcome.composingSeconds;
  return harness::ReportOutcome("bench", outcome);
}

// The same regions copied from a 32-bit image, frame after frame.
double CopyRun(long frames, std::vector<uint32_t>& image) {
  static std::vector<uint32_t> source(ShowWindowWidth * ShowWindowHeight, 0x00123456);
  const Clock::time_point start = Clock::now();
  for (long f = 0; f < frames; ++f) {
    for (const Region& r : FrameRegions)
      for (int row = r.y; row < r.y + r.height; ++row)
        std::memcpy(image.data() + static_cast<size_t>(row) * ShowWindowWidth + r.x,
                    source.data() + static_cast<size_t>(row) * ShowWindowWidth + r.x,
                    static_cast<size_t>(r.width) * 4);
    source[static_cast<size_t>(f) % source.size()] += 1;
  }
  return Seconds(start, Clock::now());
}

double BackgroundCopiesRun(long frames) {
  // Two passes of memcpy over the background's bytes. Both start on page boundaries: some memcpy
  // implementations crawl when the target lies a few bytes past the source modulo 4 KiB, and
  // this is to be memcpy's best case.
  constexpr size_t Bytes = 640 * 480, Stride = (Bytes + 4095) / 4096 * 4096;
  static std::vector<uint8_t> block(2 * Stride + 4096, 7);
  uint8_t* background =
      block.data() + (4096 - reinterpret_cast<uintptr_t>(block.data()) % 4096) % 4096;
  uint8_t* main = background + Stride;
  const Clock::time_point start = Clock::now();
  for (long f = 0; f < frames; ++f) {
    std::memcpy(main, background, Bytes);
    std::memcpy(background, main, Bytes);
  }
  const double seconds = Seconds(start, Clock::now());
  // Keep the copies from being thrown away as unused.
  volatile uint8_t sink = background[static_cast<size_t>(frames) % Bytes];
  (void)sink;
  return seconds;
}

int Bench(const KitArguments& line) {
  const long runs = line.Number("--runs");

  std::vector<uint32_t> image(ShowWindowWidth * ShowWindowHeight, 0);
  double best[2] = {1e300, 1e300}, draw = 1e300, copy = 1e300;
  long frames = 0;
  for (long run = 0; run < runs; ++run) {
    for (int present = 0; present < 2; ++present) {
      double seconds = 0, drawing = 0;
      const int code = TimedRun(present != 0, image, frames, seconds, drawing);
      if (code != 0) return code;
      best[present] = std::min(best[present], seconds);
      if (present) draw = std::min(draw, drawing);
    }
    // One frame's regions (the three background copies and the main image) each frame.
    copy = std::min(copy, CopyRun(frames, image));
  }
  double copies = 1e300;
  for (long run = 0; run < runs; ++run) copies = std::min(copies, BackgroundCopiesRun(frames));
  std::printf(
      "core %.6f\npresent %.6f\ndraw %.6f\ncopy %.6f\ndraw/copy %.2f\nbackground-copies %.6f\n"
      "frames %ld\n",
      best[0], best[1], draw, copy, draw / copy, copies, frames);
  return 0;
}

}  // namespace

const KitCommand BenchCommand = {
    "bench",    "time the whole show headless, with and without presenting",
    {},         BenchOptions,
    BenchAbout, nullptr,
    true,       Bench,
    {},
};
