// record: one video frame per show frame, encoded by the ffmpeg program from raw RGB on a pipe.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/encoder.h"
#include "files/interrupt.h"
#include "files/output.h"
#include "files/progress.h"
#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/animation.h"
#include "kit/capture.h"
#include "kit/kit.h"
#include "kit/options.h"

namespace {

constexpr const char* RecordArguments[] = {"OUT"};
constexpr KitOption RecordOptions[] = {
    Number("--fps", "F", 1, 1000, 0, "frames per second", "60, for the animations 50"),
    ScaleOption,
    FitOption,
    ViewOption,
    Flag("--lossless", "exact pixels (see below); by default H.264 or VP9 in yuv420p"),
    Number("--from", "A", 1, ShowFrameCount, 1, "first frame"),
    Number("--to", "B", 1, ShowFrameCount, ShowFrameCount, "last frame"),
    Number("--every", "N", 1, ShowFrameCount, 1,
           "every N-th frame from A on, each N times as long"),
    Flag("--mosaic", "the whole 1,280 x 960 mosaic of the four presented images"),
};

// What ffmpeg takes of memory for an encoding at a size: its peak with these settings (on 15
// cores), a fifth added: megabytes, bytes a pixel, and bytes a pixel for each frame, of what an
// encoder keeps of every frame to the end (libwebp's animation encoder keeps the frames it made).
struct Need {
  double megabytes, perPixel, perPixelFrame = 0;
};
struct Encoding {
  const char* settings;
  Need need;
};

// x264 keeps its lookahead's frames for each of its threads: at 4K its defaults (40 frames, 1.5
// threads a core) took ffmpeg 4.8 GB; 10 on 6 threads take a third of that, no slower.
const Encoding H264 = {
    "-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -rc-lookahead 10 -threads 6", {100, 130}};
const Encoding H264Rgb = {
    "-c:v libx264rgb -qp 0 -preset medium -pix_fmt rgb24 -rc-lookahead 10 -threads 6", {110, 200}};
const Encoding Ffv1 = {"-c:v ffv1 -level 3 -slices 16 -threads 0 -pix_fmt bgr0", {70, 200}};
const Encoding Vp9 = {"-c:v libvpx-vp9 -crf 31 -b:v 0 -pix_fmt yuv420p -row-mt 1 -cpu-used 4",
                      {220, 140}};
const Encoding Vp9Rgb = {"-c:v libvpx-vp9 -lossless 1 -pix_fmt gbrp -row-mt 1 -cpu-used 4",
                         {260, 205}};
// A window image holds at most 256 colours, so each frame goes to the GIF encoder as 8-bit
// indices with its palette (Container::paletted), each colour once and every entry opaque: each
// frame keeps its own colours exactly, and ffmpeg need not look for a palette (its palettegen and
// paletteuse took four fifths of the time and 160 bytes a pixel). No frame is dropped or doubled
// for the GIF's hundredths of a second.
const Encoding Gif = {"-c:v gif -fps_mode passthrough", {64, 7}};

// Exact either way: the kit's own encoder (kit/animation.h), every frame a whole RGB picture.
const Encoding Apng = {"", {0, 0}};
// Lossless WebP at a quick effort: the frames are few colours and large runs. The kit's own
// encoder where the build has libwebp (kit/animation.h); ffmpeg's elsewhere.
const Encoding Webp = {
    "-c:v libwebp_anim -lossless 1 -compression_level 1 -q:v 20 -loop 0 -pix_fmt bgra",
    {70, 110, 0.075}};

// The most ffmpeg may take (docs/robustness.md): a larger picture is refused before it starts.
constexpr double MemoryBudgetMegabytes = 4096;

// Where to get ffmpeg on the system the kit runs on.
#if defined(_WIN32)
const char* FfmpegHint =
    "ffmpeg.org links builds for Windows: put the folder of ffmpeg.exe on PATH";
#elif defined(__APPLE__)
const char* FfmpegHint = "Homebrew: brew install ffmpeg";
#else
const char* FfmpegHint = "Debian: apt-get install ffmpeg";
#endif

struct Container {
  const char* extension;
  const char* muxer;
  Encoding lossy;
  Encoding lossless;
  // An animation counts each frame's time in whole 1/ticks of a second, at least minTicks
  // (browsers show shorter GIF delays as ten hundredths); 0 for a video's exact rates.
  int ticks = 0, minTicks = 0;
  // The frames go as 8-bit indices and their palette ("pal8") instead of 32-bit pixels.
  bool paletted = false;
  // Encoded by the kit itself, without ffmpeg.
  bool ownEncoder = false;
};
#ifdef ZELVANE_WEBP
constexpr bool KitWebp = true;
#else
constexpr bool KitWebp = false;
#endif
const Container Containers[] = {
    {".mp4", "mp4", H264, H264Rgb},
    {".mov", "mov", H264, H264Rgb},
    {".mkv", "matroska", H264, Ffv1},
    {".avi", "avi", H264, Ffv1},
    {".webm", "webm", Vp9, Vp9Rgb},
    {".gif", "gif", Gif, Gif, 100, 2, true},
    {".apng", "apng", Apng, Apng, -1, 0, false, true},
    {".webp", "webp", Webp, Webp, 1000, 1, false, KitWebp},
};

// Megabytes ffmpeg takes for `frames` frames of `pixels` pixels.
double Megabytes(const Need& need, double pixels, long frames) {
  return need.megabytes + pixels * (need.perPixel + need.perPixelFrame * frames) / 1e6;
}

// What the kit's own encoders of animations (kit/animation.h) take, one encoder's share.
constexpr Need OwnApng = {40, 7}, OwnWebp = {40, 16};

// Whether the encoder (`ffmpeg`, or the kit's own) can take the picture and stays in the budget;
// if not, the line saying so and what fits: the largest enlargement of the view, and the largest
// picture of the same shape.
bool FitsBudget(const Need& need, bool ffmpeg, const Framing& framing, long frames,
                std::string& line) {
  const double width = framing.width, height = framing.height;
  char text[400];
  // ffmpeg's own limit on any picture (av_image_check_size), on sizes its decoders round up to
  // whole 16 pixels.
  const double checkedWidth = std::ceil(width / 16) * 16,
               checkedHeight = std::ceil(height / 16) * 16;
  if (ffmpeg && (checkedWidth + 128) * (checkedHeight + 128) >= 268435456.0) {
    std::snprintf(text, sizeof text,
                  "ffmpeg takes no picture of %d x %d pixels: (width + 128) x (height + 128), "
                  "each rounded up to 16, must stay below 268,435,456",
                  framing.width, framing.height);
    line = text;
    return false;
  }
  const double megabytes = Megabytes(need, width * height, frames);
  if (megabytes <= MemoryBudgetMegabytes) return true;
  const double most = (MemoryBudgetMegabytes - need.megabytes) * 1e6 /
                      (need.perPixel + need.perPixelFrame * frames);
  const harness::ViewSize view = harness::SizeOf(framing.view);
  const int viewWidth = view.width, viewHeight = view.height;
  int scale = 0;
  while (scale < 8 &&
         static_cast<double>(viewWidth) * (scale + 1) * viewHeight * (scale + 1) <= most)
    ++scale;
  const int fitWidth = static_cast<int>(std::sqrt(most * width / height));
  const int fitHeight = static_cast<int>(fitWidth * height / width);
  std::string fits = scale > 0 ? "--scale " + std::to_string(scale) + " or " : std::string();
  std::snprintf(text, sizeof text,
                "%ld %s of %d x %d pixels would take %s about %.1f GB, more than the %.0f GB "
                "record allows; a frame of at most %.0f million pixels fits (%s--fit %dx%d)",
                frames, frames == 1 ? "frame" : "frames", framing.width, framing.height,
                ffmpeg ? "ffmpeg" : "its encoder", megabytes / 1024, MemoryBudgetMegabytes / 1024,
                most / 1e6, fits.c_str(), fitWidth, fitHeight);
  line = text;
  return false;
}

bool Animation(const Container& container) {
  return container.ticks != 0;
}

// Whether an animation of `fps` keeping every `every`-th frame gives each frame a whole number
// of its ticks; if not, the line naming the rates that work.
bool EvenPace(const Container& c, long fps, long every, std::string& line) {
  if (c.ticks <= 0) return true;
  const long ticks = c.ticks * every;
  if (ticks % fps == 0 && ticks / fps >= c.minTicks) return true;
  std::string rates;
  std::vector<long> even;
  for (long r = c.ticks / c.minTicks; r >= 1; --r)
    if (c.ticks % r == 0) even.push_back(r);
  for (size_t i = 0; i < even.size(); ++i)
    rates += (i == 0 ? "" : i + 1 == even.size() ? " or " : ", ") + std::to_string(even[i]);
  line = std::string("a ") +
         (c.ticks == 100 ? "GIF counts time in hundredths" : "WebP counts time in thousandths") +
         " of a second, so it holds only --fps " + rates +
         " evenly (with --every N, N times one of them); not --fps " + std::to_string(fps) +
         (every > 1 ? " with --every " + std::to_string(every) : std::string());
  return false;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (!*c) return words;
    } else {
      word += *c;
    }
  }
}

// The frames' way to ffmpeg, off the show's thread: the show hands over each frame's view image
// (copied into one of a few slots), a feeding thread enlarges and frames it a band of rows at a
// time and writes the bands into ffmpeg's pipe as they are: 32-bit pixels, which ffmpeg's own
// converters (vectorised) turn into what its encoder takes, or for a paletted container the
// show's 8-bit indices and the frame's palette. So the show runs on while ffmpeg takes a frame,
// and the kit holds a few view images and a band, whatever the scale. Without a thread to spare
// the show's thread converts.
class FrameFeed {
 public:
  FrameFeed(Encoder& encoder, const Framing& framing, int width, int height, bool paletted)
      : encoder_(encoder), framing_(framing), width_(width), height_(height), paletted_(paletted) {
    band_.resize(static_cast<size_t>(framing.width) * BandRows(framing.width));
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
    }
  }
  ~FrameFeed() { Finish(); }

  // Hands over a frame; false once ffmpeg has stopped taking them, or, with `colourful` set,
  // when a paletted feed's frame has more than 256 colours. A paletted feed gets the frame's
  // colours indexed, each colour once (ffmpeg's GIF encoder takes a palette with a colour twice,
  // as the show's has, for wrong pixels).
  bool Add(const harness::Canvas& image, bool& colourful) {
    return Hand([&](Frame& frame) {
      if (paletted_) {
        colourful =
            !IndexColours(image, FramingHasMargins(width_, height_, framing_), frame.indexed);
        return !colourful;
      }
      frame.pixels.resize(static_cast<size_t>(width_) * height_);
      std::memcpy(frame.pixels.data(), image.pixels, frame.pixels.size() * 4);
      return true;
    });
  }

  // Waits until every frame handed over is in the pipe; false when one could not be.
  bool Finish() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    return !broken_;
  }

 private:
  struct Frame {
    std::vector<uint32_t> pixels;  // 32-bit
    IndexedImage indexed;          // paletted
  };
  static constexpr size_t Slots = 3;
  // About 1 MiB a band, the pipe's size.
  static int BandRows(int width) { return std::max(1, (1 << 18) / width); }

  // A free slot filled by `fill`, queued for the feeding thread.
  template <typename Fill>
  bool Hand(Fill&& fill) {
    if (!thread_.joinable()) {
      Frame& frame = alone_;
      return fill(frame) && Convert(frame);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return broken_ || !free_.empty() || made_ < Slots; });
    if (broken_) return false;
    Frame frame;
    if (!free_.empty()) {
      frame = std::move(free_.back());
      free_.pop_back();
    } else {
      ++made_;
    }
    lock.unlock();
    const bool filled = fill(frame);
    lock.lock();
    if (!filled) {
      free_.push_back(std::move(frame));
      return false;
    }
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return true;
  }

  bool Convert(const Frame& frame) {
    const size_t rowPixels = static_cast<size_t>(framing_.width);
    const int rows = static_cast<int>(band_.size() / rowPixels);
    if (paletted_) {
      // Indices a row at a time, then the palette as ffmpeg's "pal8" has it: 256 native 32-bit
      // words, 0xAARRGGBB.
      auto* band = reinterpret_cast<uint8_t*>(band_.data());
      for (int first = 0; first < framing_.height; first += rows) {
        const int last = std::min(framing_.height, first + rows);
        for (int row = first; row < last; ++row)
          FramedIndexRow(frame.indexed, framing_, row, band + rowPixels * (row - first));
        if (!FeedEncoder(encoder_, band, rowPixels * (last - first))) return false;
      }
      uint32_t palette[256];
      for (int i = 0; i < 256; ++i) {
        const uint8_t* e = frame.indexed.palette + 3 * i;
        palette[i] = i < frame.indexed.colours
                         ? 0xFF000000u | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]
                         : 0xFF000000u;
      }
      return FeedEncoder(encoder_, reinterpret_cast<const uint8_t*>(palette), sizeof palette);
    }
    const harness::Canvas image{const_cast<uint32_t*>(frame.pixels.data()), width_, height_};
    for (int first = 0; first < framing_.height; first += rows) {
      const int last = std::min(framing_.height, first + rows);
      FramedPixelRows(image, framing_, first, last, band_.data());
      if (!FeedEncoder(encoder_, reinterpret_cast<const uint8_t*>(band_.data()),
                       rowPixels * (last - first) * 4))
        return false;
    }
    return true;
  }

  void Work() {
    for (;;) {
      Frame frame;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      const bool fed = !broken_ && Convert(frame);
      std::lock_guard<std::mutex> lock(mutex_);
      if (!fed) broken_ = true;
      free_.push_back(std::move(frame));
      changed_.notify_all();
    }
  }

  Encoder& encoder_;
  const Framing framing_;
  const int width_, height_;
  const bool paletted_;
  std::vector<uint32_t> band_;
  Frame alone_;  // without a feeding thread
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  std::vector<Frame> free_;
  size_t made_ = 0;  // slots so far
  bool closed_ = false;
  std::atomic<bool> broken_{false};
};

// An animation by the kit's own encoder, its frames encoded on the cores the kit may use.
int RecordAnimation(AnimationFormat format, const char* out, const FrameRange& range,
                    const Framing& framing, long fps) {
  const char* command = "record";
  SetInterruptLine("zelvane-kit record: interrupted; no video written\n");
  Output output;
  std::string error;
  if (!output.Open(out, error)) return KitError(command, error, ExitCannotWrite);
  if (format == AnimationFormat::Webp && output.Temporary().empty())
    return KitError(command,
                    std::string("an animated WebP begins with its size, so it cannot be streamed "
                                "into '") +
                        out + "'; write it to a file",
                    ExitUsage);
  int code = 0, failure = 0;
  {
    Progress progress(range.Count());
    harness::WindowImage image = harness::ViewImage(framing.view);
    // Made at the first frame, so a show that fails at once leaves no empty animation.
    std::unique_ptr<AnimationFeed> feed;
    harness::FrameObserver observer;
    observer.wants = [&](long n) { return range.Contains(n); };
    observer.canvas = [&] { return image.AsCanvas(); };
    observer.shown = [&](const harness::FrameShown& frame) {
      if (!feed)
        feed = std::make_unique<AnimationFeed>(format, output, framing, image.width, image.height,
                                               range.Count(), fps, range.every);
      if (!feed->Add(image.AsCanvas())) return false;
      progress.Step();
      return frame.number + range.every <= range.to;
    };
    code = harness::ReportOutcome(command, harness::RunShow({range.from, range.to}, observer));
    if (!feed) return code;
    failure = feed->Finish(error);
  }
  if (failure) {
    if (failure == ExitOutOfResources) return ReportOutOfMemory(command);
    return KitError(command, error, failure);
  }
  if (!output.Commit(error)) return KitError(command, error, ExitCannotWrite);
  return code;
}

int Record(const KitArguments& line) {
  const char* command = "record";
  const char* out = line.Argument(0);
  FrameRange range;
  if (const std::optional<int> done = ReadFrameRange(line, range)) return *done;
  Framing framing;
  if (const std::optional<int> done = ReadFraming(line, framing)) return *done;
  long fps = line.Number("--fps");
  const bool lossless = line.Flag("--lossless");
  const char* fit = line.Text("--fit");

  if (const std::optional<int> done = RefuseFolder(command, out, "show.mp4")) return *done;
  std::string extension = std::filesystem::path(out).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Container* container = nullptr;
  for (const Container& candidate : Containers)
    if (extension == candidate.extension) container = &candidate;
  // Standard output has no extension: Matroska, which streams.
  if (out == std::string("-")) container = &Containers[2];
  if (!container)
    return KitError(command,
                    std::string("cannot tell the container from '") + out +
                        "': use .mp4, .mov, .mkv, .avi, .webm, .gif, .apng or .webp",
                    ExitUsage);
  if (!fps) fps = Animation(*container) ? 50 : 60;
  std::string pace;
  if (!EvenPace(*container, fps, range.every, pace)) return KitError(command, pace, ExitUsage);
  // H.264 and VP9 in yuv420p halve the colours' resolution: even sizes only.
  const bool halved = !lossless && !Animation(*container);
  if (halved && (framing.width % 2 || framing.height % 2))
    return KitError(command,
                    "--fit " + std::string(fit) +
                        ": videos in yuv420p need an even width and "
                        "height (or use --lossless)",
                    ExitUsage);
  // Known before the encoder starts, so that it is not left to swap or be killed.
  const bool webp = extension == ".webp";
  std::string tooLarge;
  if (container->ownEncoder) {
    if (!FitsBudget(webp ? OwnWebp : OwnApng, false, framing, range.Count(), tooLarge))
      return KitError(command, tooLarge, ExitUsage);
    return RecordAnimation(webp ? AnimationFormat::Webp : AnimationFormat::Png, out, range, framing,
                           fps);
  }
  if (!FitsBudget(lossless ? container->lossless.need : container->lossy.need, true, framing,
                  range.Count(), tooLarge))
    return KitError(command, tooLarge, ExitUsage);
  if (!ProgramOnPath("ffmpeg"))
    return KitError(command, std::string("the ffmpeg program is not on PATH (") + FfmpegHint + ")",
                    ExitNoFfmpeg);

  // The line first: an interruption as the temporary appears already speaks of the video.
  SetInterruptLine("zelvane-kit record: interrupted; no video written\n");
  Output output;
  std::string error;
  if (!output.Open(out, error)) return KitError(command, error, ExitCannotWrite);
  Encoder encoder;
  bool broken = false;
  int startCode = ExitCannotWrite;
  int code = 0;
  {
    Progress progress(range.Count());
    const bool paletted = container->paletted;
    harness::WindowImage image = harness::ViewImage(framing.view);
    std::unique_ptr<FrameFeed> feed;
    harness::FrameObserver observer;
    observer.wants = [&](long n) { return range.Contains(n); };
    observer.canvas = [&] { return image.AsCanvas(); };
    observer.shown = [&](const harness::FrameShown& frame) {
      // Started at the first frame, so a show that fails at once leaves no empty video.
      if (!encoder.started) {
        // Each frame lasts `every` of the show's frames: F/N frames a second, exactly.
        std::string rate = std::to_string(fps);
        if (range.every > 1) rate.append("/").append(std::to_string(range.every));
        std::vector<std::string> arguments = {
            "-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-y",
            "-f",
            "rawvideo",
            "-pixel_format",
            paletted ? "pal8" : FramedPixelFormat(),
            "-video_size",
            std::to_string(framing.width) + "x" + std::to_string(framing.height),
            "-framerate",
            rate,
            "-i",
            "pipe:0"};
        for (const std::string& word :
             Words(lossless ? container->lossless.settings : container->lossy.settings))
          arguments.push_back(word);
        if (container->extension == std::string(".mp4") ||
            container->extension == std::string(".mov"))
          arguments.insert(arguments.end(), {"-movflags", "+faststart"});
        arguments.insert(arguments.end(), {"-f", container->muxer});
        errno = 0;
        if (!StartEncoder("ffmpeg", arguments, output, encoder, error)) {
          broken = true;
          // A process limit or too little memory to start one is the kit's resource failure.
          startCode = errno == EAGAIN || errno == ENOMEM ? ExitOutOfResources : ExitCannotWrite;
          KitError(command, error, startCode);
          return false;
        }
        feed = std::make_unique<FrameFeed>(encoder, framing, image.width, image.height, paletted);
      }
      bool colourful = false;
      const bool added = feed->Add(image.AsCanvas(), colourful);
      if (colourful) {
        broken = true;
        KitError(command,
                 "frame " + std::to_string(frame.number) +
                     " has more than 256 colours, more than a GIF frame holds; no video written",
                 ExitCannotWrite);
        return false;
      }
      if (!added) {
        broken = true;
        return false;
      }
      progress.Step();
      return frame.number + range.every <= range.to;
    };
    code = harness::ReportOutcome(command, harness::RunShow({range.from, range.to}, observer));
    if (feed && !feed->Finish()) broken = true;
  }
  // An output not committed is abandoned as it goes.
  if (!encoder.started) return broken ? startCode : code;
  const int status = FinishEncoder(encoder, broken);
  if (broken || status != 0) {
    return KitError(
        command,
        status > 0
            ? "ffmpeg failed (exit status " + std::to_string(status) + "); no video written"
            : std::string(status == 0 ? "ffmpeg stopped taking frames" : "ffmpeg did not finish") +
                  "; no video written",
        ExitCannotWrite);
  }
  if (!output.Commit(error)) return KitError(command, error, ExitCannotWrite);
  return code;
}

}  // namespace

const KitCommand RecordCommand = {
    "record",
    "encode the show as a video, one video frame per frame (ffmpeg)",
    RecordArguments,
    RecordOptions,
    "Runs the show headless on the files in the current folder and encodes the window image\n"
    "after every frame as one video frame, 1,930 for the whole show (the last is the closing\n"
    "picture), with the ffmpeg program, which must be on PATH (an .apng, and a .webp where the\n"
    "kit has libwebp, it encodes itself, without ffmpeg). OUT's extension chooses the\n"
    "container: .mp4, .mov, .mkv, .avi, .webm (VP9), or an animation: .gif (each frame with its\n"
    "own palette), .apng (animated PNG) or .webp (animated WebP, lossless), all three exact.\n"
    "GIFs count time in hundredths of a second and WebP in thousandths, so they take only the\n"
    "rates they hold evenly, and the animations play at 50 frames a second by default: the\n"
    "whole show lasts 38.6 s in them, against 32.2 s at the show's 60 (an APNG takes --fps 60\n"
    "too). They are large: the whole window image is about 410 MB as a GIF, 315 MB as an APNG\n"
    "and 165 MB as a WebP (an .mp4 about 40 MB); --view show takes about two fifths of that,\n"
    "and --from, --to and --every less again. The video is written to a temporary file beside\n"
    "OUT and renamed to OUT only once it is finished. OUT may be - (standard output, as\n"
    ".mkv), a named pipe or a device, written directly: then only .mkv and .avi, which stream,\n"
    "work.\n",
    "--lossless gives exact pixels: FFV1 in .mkv and .avi, H.264 RGB at qp 0 (libx264rgb) in\n"
    ".mp4 and .mov, lossless VP9 in RGB in .webm; by default the video is H.264 (libx264, crf\n"
    "18) or in .webm VP9 (crf 31), in yuv420p.\n"
    "\n"
    "A progress line goes to standard error when it is a terminal. When the show fails, the\n"
    "video of the frames before the failure is written; when ffmpeg fails or the command is\n"
    "interrupted, no OUT is left.\n",
    true,
    Record,
    {},
};
