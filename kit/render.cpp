// render: the window image after each chosen frame, one PNG picture per frame.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/cores.h"
#include "files/progress.h"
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
  PngWriters() {
    // Each encoder keeps at most some 32 MB: a picture's filtered rows and their deflated bytes
    // (pictures/paletted_png.cpp).
    const unsigned count = std::min(files::UsableCores(), 16u);
    queued_ = count;
    // As many as the system gives; with none the pictures are encoded on the show's thread.
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~PngWriters() { Finish(); }

  // Queues a picture; false once any picture has failed (the reason is printed).
  bool Add(std::string path, harness::IndexedWindow& image, const Framing& framing) {
    Job job;
    job.path = std::move(path);
    job.width = image.width;
    job.height = image.height;
    job.framing = framing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        job.indexed.indices = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    const bool margins = FramingHasMargins(image.width, image.height, framing);
    job.paletted = TakeIndices(image, margins, job.indexed);
    if (!job.paletted) {
      const harness::Canvas pixels = WindowPixels(image);
      job.paletted = IndexColours(pixels, margins, job.indexed);
      if (!job.paletted) {
        job.indexed.indices = {};
        job.pixels.assign(pixels.pixels,
                          pixels.pixels + static_cast<size_t>(image.width) * image.height);
      }
    }
    const size_t size = job.Size();
    if (threads_.empty()) {
      held_ += size;
      Write(job);
      return !failed_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] {
      return held_ == 0 || (held_ + size <= Budget && jobs_.size() < queued_) || failed_;
    });
    if (failed_) return false;
    held_ += size;
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }

  // 0, or the exit code of the first failure.
  int FailureCode() const { return failureCode_; }

  // Waits for every queued picture; false when any failed.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    return !failed_;
  }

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

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || closed_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        if (failed_) {
          held_ -= job.Size();
          roomy_.notify_one();
          continue;
        }
      }
      Write(job);
    }
  }

  void Write(Job& job) {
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
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= job.Size();
    if (spare_.size() <= queued_) spare_.push_back(std::move(job.indexed.indices));
    roomy_.notify_one();
    if (code != 0 && !failed_) {
      failed_ = true;
      failureCode_ = code;
      if (code == ExitOutOfResources)
        ReportOutOfMemory("render");
      else
        KitError("render", error, code);
      roomy_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  // Index buffers of written pictures, for the next: no fresh pages to fault in for each frame.
  std::vector<std::vector<uint8_t>> spare_;
  static constexpr size_t Budget = size_t{512} << 20;
  size_t held_ = 0, queued_ = 2;
  bool closed_ = false, failed_ = false;
  int failureCode_ = 0;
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
