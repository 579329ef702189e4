// record: one video frame per show frame, encoded by the ffmpeg program from raw RGB on a pipe.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/encoder.h"
#include "files/interrupt.h"
#include "files/output.h"
#include "files/progress.h"
#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/kit.h"
#include "kit/options.h"

namespace {

constexpr const char* RecordArguments[] = {"OUT"};
constexpr KitOption RecordOptions[] = {
    Number("--fps", "F", 1, 1000, 60, "video frames per second"),
    Number("--scale", "K", 1, 8, 1, "enlarge K times with nearest-neighbour pixels"),
    Flag("--lossless", "exact pixels (see below); by default H.264 or VP9 in yuv420p"),
    Number("--from", "A", 1, ShowFrameCount, 1, "first frame"),
    Number("--to", "B", 1, ShowFrameCount, ShowFrameCount, "last frame"),
    Flag("--mosaic", "the whole 1,280 x 960 mosaic of the four presented images"),
};

const char* H264 = "-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p";
const char* H264Rgb = "-c:v libx264rgb -qp 0 -preset medium -pix_fmt rgb24";
const char* Ffv1 = "-c:v ffv1 -level 3 -slices 16 -threads 0 -pix_fmt bgr0";
const char* Vp9 = "-c:v libvpx-vp9 -crf 31 -b:v 0 -pix_fmt yuv420p -row-mt 1 -cpu-used 4";
const char* Vp9Rgb = "-c:v libvpx-vp9 -lossless 1 -pix_fmt gbrp -row-mt 1 -cpu-used 4";
// A window image holds few colours (the green ramp, and the closing picture's red and white), so
// a palette made for each frame alone, all 256 entries and no dithering, holds them all: the GIF
// is exact either way. No frame is dropped or doubled for the GIF's hundredths of a second.
const char* Gif =
    "-vf split[all][once];[once]palettegen=max_colors=256:reserve_transparent=0:stats_mode=single"
    "[palette];[all][palette]paletteuse=new=1:dither=none -fps_mode passthrough";

struct Container {
  const char* extension;
  const char* muxer;
  const char* lossy;
  const char* lossless;
};
const Container Containers[] = {
    {".mp4", "mp4", H264, H264Rgb},   {".mov", "mov", H264, H264Rgb},
    {".mkv", "matroska", H264, Ffv1}, {".avi", "avi", H264, Ffv1},
    {".webm", "webm", Vp9, Vp9Rgb},   {".gif", "gif", Gif, Gif},
};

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

int Record(const KitArguments& line) {
  const char* command = "record";
  const char* out = line.Argument(0);
  FrameRange range;
  if (const std::optional<int> done = ReadFrameRange(line, range)) return *done;
  const long fps = line.Number("--fps"), scale = line.Number("--scale");
  const bool lossless = line.Flag("--lossless"), mosaic = line.Flag("--mosaic");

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
                        "': use .mp4, .mov, .mkv, .avi, .webm or .gif",
                    ExitUsage);
  if (!ProgramOnPath("ffmpeg"))
    return KitError(command, "the ffmpeg program is not on PATH (Debian: apt-get install ffmpeg)",
                    ExitNoFfmpeg);

  Output output;
  std::string error;
  if (!output.Open(out, error)) return KitError(command, error, ExitCannotWrite);
  SetInterruptLine("zelvane-kit record: interrupted; no video written\n");
  const int k = static_cast<int>(scale);
  Encoder encoder;
  bool broken = false;
  int startCode = ExitCannotWrite;
  int code = 0;
  {
    Progress progress(range.Count());
    std::vector<uint8_t> rgb;
    harness::WindowImage image = harness::ShowWindowImage(mosaic);
    harness::FrameObserver observer;
    observer.canvas = [&] { return image.AsCanvas(); };
    observer.shown = [&](const harness::FrameShown& frame) {
      harness::ScaledRgb(image, k, rgb);
      // Started at the first frame, so a show that fails at once leaves no empty video.
      if (!encoder.started) {
        std::vector<std::string> arguments = {
            "-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-y",
            "-f",
            "rawvideo",
            "-pixel_format",
            "rgb24",
            "-video_size",
            std::to_string(image.width * k) + "x" + std::to_string(image.height * k),
            "-framerate",
            std::to_string(fps),
            "-i",
            "pipe:0"};
        for (const std::string& word : Words(lossless ? container->lossless : container->lossy))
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
      }
      if (!FeedEncoder(encoder, rgb.data(), rgb.size())) {
        broken = true;
        return false;
      }
      progress.Step();
      return frame.number < range.to;
    };
    code = harness::ReportOutcome(command, harness::RunShow({range.from, range.to}, observer));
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
    "picture), with the ffmpeg program, which must be on PATH. OUT's extension chooses the\n"
    "container: .mp4, .mov, .mkv, .avi, .webm (VP9) or .gif (each frame with its own palette,\n"
    "exact; GIFs count time in hundredths of a second, so 50 or 25 fps keep an even pace). The\n"
    "video is written to a temporary file beside OUT and renamed to OUT only once ffmpeg has\n"
    "finished it. OUT may be - (standard output, as .mkv), a named pipe or a device, written\n"
    "directly: then only .mkv and .avi, which stream, work.\n",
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
