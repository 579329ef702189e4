// render: the window image after each chosen frame, one PNG picture per frame.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "files/cores.h"
#include "files/progress.h"
#include "files/work_queue.h"
#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/capture.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "pictures/pictures.h"
#include "platform/links.h"

namespace {

constexpr const char* RenderArguments[] = {"DIR"};
constexpr KitOption RenderOptions[] = {
    Number("--from", "A", 1, ShowFrameCount, 1, "first frame"),
    Number("--to", "B", 1, ShowFrameCount, ShowFrameCount, "last frame"),
    Number("--every", "K", 1, ShowFrameCount, 1, "every K-th frame from A on"),
    ViewOption,
    ScaleOption,
    FitOption,
    Flag("--mosaic", "the whole 1,280 x 960 mosaic of the four presented images"),
};

// PNG encoding costs more than a frame of the show, so pictures are encoded on worker threads
// (one per core the process may use) while the show runs on. A job is the view's image as the
// show's own 8-bit indices (harness::IndexedWindow; a quarter of the bytes of a copy of its
// pixels, and no colour looked at); the worker enlarges and frames it a row at a time into the
// filtered rows it deflates, whose buffers it keeps. A frame that is not one palette's indices
// (the closing picture) has its colours indexed, or, of more than 256 colours, is copied whole:
// held to a budget.
class PngWriters {
 public:
  // Each encoder keeps at most some 32 MB: a picture's filtered rows and their deflated bytes
  // (pictures/paletted_png.cpp).
  PngWriters()
      : queue_(std::min(files::UsableCores(), 16u), Budget,
               {[this](Job& job) { return Write(job); }, {}}) {}

  // Queues a picture; false once any picture has failed (the reason is printed).
  bool Add(std::string path, harness::IndexedWindow& image, const Framing& framing) {
    // A picture written before lends its index buffer: no fresh pages to fault in for each frame.
    Job job = queue_.Recycled();
    job.path = std::move(path);
    job.width = image.width;
    job.height = image.height;
    job.framing = framing;
    const bool margins = FramingHasMargins(image.width, image.height, framing);
    job.paletted = TakeIndices(image, margins, job.indexed);
    if (!job.paletted) {
      const harness::Canvas pixels = WindowPixels(image);
      job.paletted = IndexColours(pixels, margins, job.indexed);
      if (!job.paletted) {
        job.indexed.indices = std::vector<uint8_t>();
        job.pixels.assign(pixels.pixels,
                          pixels.pixels + static_cast<size_t>(image.width) * image.height);
      }
    }
    const size_t size = job.Size();
    return queue_.Add(std::move(job), size);
  }

  // 0, or the exit code of the first failure.
  int FailureCode() const { return failure_; }

  // Waits for every queued picture; false when any failed.
  bool Finish() { return queue_.Finish(); }

 private:
  struct Job {
    std::string path;
    IndexedImage indexed;          // when paletted
    std::vector<uint32_t> pixels;  // when not
    int width = 0, height = 0;
    Framing framing;
    bool paletted = false;
    size_t Size() const { return indexed.indices.size() + pixels.size() * 4; }
  };

  bool Write(Job& job) {
    std::string error;
    int code = 0;
    try {
      const bool written =
          job.paletted ? WriteIndexedPng(job.path, job.indexed, job.framing, error)
                       : WriteFramedPicture(
                             job.path, harness::Canvas{job.pixels.data(), job.width, job.height},
                             job.framing, error);
      if (!written) code = ExitCannotWrite;
    } catch (const std::bad_alloc&) {
      error = "out of memory";
      code = ExitOutOfResources;
    }
    job.pixels = std::vector<uint32_t>();
    if (code == 0) return true;
    int none = 0;
    if (failure_.compare_exchange_strong(none, code)) {
      if (code == ExitOutOfResources)
        ReportOutOfMemory("render");
      else
        KitError("render", error, code);
    }
    return false;
  }

  static constexpr size_t Budget = size_t{512} << 20;
  std::atomic<int> failure_{0};
  // Last, so that its workers end before what they use goes.
  files::WorkQueue<Job> queue_;
};

int Render(const KitArguments& line) {
  const char* command = "render";
  const char* directory = line.Argument(0);
  FrameRange range;
  if (const std::optional<int> done = ReadFrameRange(line, range)) return *done;
  Framing framing;
  if (const std::optional<int> done = ReadFraming(line, framing)) return *done;

  std::string followed = directory, refused;
  if (!platform::FollowLinks(followed, refused) && !refused.empty())
    return KitError(
        command,
        "cannot write in '" + std::string(directory) + "': " + platform::RefusedLinkReason(refused),
        ExitCannotWrite);
  std::error_code failed;
  std::filesystem::create_directories(directory, failed);
  if (failed)
    return KitError(command, "cannot make '" + std::string(directory) + "': " + failed.message(),
                    ExitCannotWrite);

  bool writeFailed = false;
  int failureCode = ExitCannotWrite;
  int code = 0;
  {
    Progress progress(range.Count());
    PngWriters writers;
    const harness::ViewSize size = harness::SizeOf(framing.view);
    harness::IndexedWindow image(size.width, size.height);
    harness::FrameObserver observer;
    observer.wants = [&](long n) { return range.Contains(n); };
    // The pictures as presented, no window composed.
    observer.picture = [&](const platform::PalettedImage& picture, int x, int y) {
      image.Place(picture, x, y);
    };
    observer.shown = [&](const harness::FrameShown& frame) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04ld.png", frame.number);
      const bool added =
          writers.Add((std::filesystem::path(directory) / name).string(), image, framing);
      image.NextFrame();
      if (!added) {
        writeFailed = true;
        return false;
      }
      progress.Step();
      return frame.number + range.every <= range.to;
    };
    code = harness::ReportOutcome(command, harness::RunShow({range.from, range.to}, observer));
    writeFailed = !writers.Finish() || writeFailed;
    if (writers.FailureCode()) failureCode = writers.FailureCode();
  }
  if (writeFailed) return failureCode;
  return code;
}

}  // namespace

const KitCommand RenderCommand = {
    "render",
    "write the window image after each chosen frame as PNG pictures",
    RenderArguments,
    RenderOptions,
    "Runs the show headless on the files in the current folder and writes the window image after\n"
    "each chosen frame as DIR/frame-NNNN.png, NNNN being the frame's number as in 'zelvane-kit\n"
    "frame' (1930 is the closing picture). DIR is made when missing; files in it are replaced.\n"
    "A picture of at most 256 colours (every frame of the show) is a paletted PNG.\n",
    "A progress line goes to standard error when it is a terminal. When the show fails, the\n"
    "pictures of the frames before the failure are written. With fewer threads than it asks\n"
    "for, render encodes on as many as it gets, or on the show's own.\n",
    true,
    Render,
    {},
};
