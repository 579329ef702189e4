// record: one video frame per show frame, encoded by the ffmpeg program from raw RGB on a pipe.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/options.h"
#include "kit/progress.h"
#include "kit/window_image.h"

#ifdef _WIN32
#define ZELVANE_POPEN _popen
#define ZELVANE_PCLOSE _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#define ZELVANE_POPEN popen
#define ZELVANE_PCLOSE pclose
#endif

namespace {

const char* RecordHelp =
    "Usage: zelvane-kit record OUT [--fps F] [--scale K] [--lossless] [--from A] [--to B]\n"
    "                              [--mosaic]\n"
    "\n"
    "Runs the show headless on the files in the current folder and encodes the window image\n"
    "after every frame as one video frame, 1,930 for the whole show (the last is the closing\n"
    "picture), with the ffmpeg program, which must be on PATH. OUT's extension chooses the\n"
    "container: .mp4, .mov, .mkv or .avi. The video is written under OUT.part and renamed to OUT\n"
    "only once ffmpeg has finished it.\n"
    "\n"
    "Options:\n"
    "  --fps F      video frames per second, 1 to 1000 (default 60)\n"
    "  --scale K    enlarge K times (1 to 8) with nearest-neighbour pixels\n"
    "  --lossless   exact pixels: FFV1 in .mkv and .avi, H.264 RGB at qp 0 (libx264rgb) in\n"
    "               .mp4 and .mov; by default H.264 (libx264, crf 18) in yuv420p\n"
    "  --from A     first frame (default 1)\n"
    "  --to B       last frame (default 1930)\n"
    "  --mosaic     the whole 1,280 x 960 mosaic of the four presented images\n"
    "  -h, --help   show this help\n"
    "\n"
    "A progress line goes to standard error when it is a terminal.\n"
    "\n"
    "Exit status: 0 when the video is written, 1 after the show's error report (on standard\n"
    "error; the video of the frames before the failure is written), 2 for a bad command line or\n"
    "when ffmpeg is missing, 3 when ffmpeg fails, 128 + the signal's number when interrupted\n"
    "(no OUT is left in these two cases).\n";

struct Container {
  const char* extension;
  const char* muxer;
  const char* lossless;
};
const Container Containers[] = {
    {".mp4", "mp4", "-c:v libx264rgb -qp 0 -preset medium -pix_fmt rgb24"},
    {".mov", "mov", "-c:v libx264rgb -qp 0 -preset medium -pix_fmt rgb24"},
    {".mkv", "matroska", "-c:v ffv1 -level 3 -slices 16 -threads 0 -pix_fmt bgr0"},
    {".avi", "avi", "-c:v ffv1 -level 3 -slices 16 -threads 0 -pix_fmt bgr0"},
};
const char* Lossy = "-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p";

#ifdef _WIN32
constexpr char PathSeparator = ';';
const char* ProgramName = "ffmpeg.exe";
#else
constexpr char PathSeparator = ':';
const char* ProgramName = "ffmpeg";
#endif

bool FfmpegOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string folders = path;
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(PathSeparator, start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry means the current folder.
    const std::filesystem::path folder(end > start ? folders.substr(start, end - start) : ".");
    const std::filesystem::path candidate = folder / ProgramName;
    std::error_code ignored;
#ifdef _WIN32
    if (std::filesystem::is_regular_file(candidate, ignored)) return true;
#else
    if (std::filesystem::is_regular_file(candidate, ignored) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
#endif
    start = end + 1;
  }
  return false;
}

// One argument for the shell that popen runs.
std::string Quoted(const std::string& text) {
#ifdef _WIN32
  // cmd.exe: file names cannot hold double quotes, so plain quoting suffices.
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

// Set by Ctrl-C, a hang-up or a termination request: the video is given up and its part removed.
volatile std::sig_atomic_t Interrupted = 0;
extern "C" void Interrupt(int signal) {
  Interrupted = signal;
}

// For the time of the recording: no SIGPIPE (writing into the pipe of an encoder that has died
// must fail with EPIPE, not kill us), and interruptions only noted.
struct RecordingSignals {
  RecordingSignals() {
#ifndef _WIN32
    previousPipe = signal(SIGPIPE, SIG_IGN);
    previousHangUp = signal(SIGHUP, Interrupt);
#endif
    previousInterrupt = signal(SIGINT, Interrupt);
    previousTerminate = signal(SIGTERM, Interrupt);
  }
  ~RecordingSignals() {
#ifndef _WIN32
    signal(SIGPIPE, previousPipe);
    signal(SIGHUP, previousHangUp);
#endif
    signal(SIGINT, previousInterrupt);
    signal(SIGTERM, previousTerminate);
  }
#ifndef _WIN32
  void (*previousPipe)(int);
  void (*previousHangUp)(int);
#endif
  void (*previousInterrupt)(int);
  void (*previousTerminate)(int);
};

// ffmpeg's own exit code, or -1 when it did not exit normally.
int EncoderStatus(int closed) {
#ifdef _WIN32
  return closed;
#else
  if (closed == -1 || !WIFEXITED(closed)) return -1;
  return WEXITSTATUS(closed);
#endif
}

}  // namespace

int RecordCommand(int argc, char** argv) {
  const char* command = "record";
  const char* out = nullptr;
  FrameRange range;
  long fps = 60, scale = 1;
  bool lossless = false, mosaic = false;
  int parsed = ParseKitCommandLine(command, RecordHelp, argc, argv,
                                   {{"--fps", &fps, nullptr, 1, 1000},
                                    {"--scale", &scale, nullptr, 1, 8},
                                    {"--lossless", nullptr, &lossless},
                                    {"--from", &range.from, nullptr, 1, ShowFrameCount},
                                    {"--to", &range.to, nullptr, 1, ShowFrameCount},
                                    {"--mosaic", nullptr, &mosaic}},
                                   {&out}, {"OUT"});
  if (parsed < 0) parsed = CheckFrameRange(command, range);
  if (parsed >= 0) return parsed;

  std::string extension = std::filesystem::path(out).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Container* container = nullptr;
  for (const Container& candidate : Containers)
    if (extension == candidate.extension) container = &candidate;
  if (!container)
    return KitError(
        command,
        std::string("cannot tell the container from '") + out + "': use .mp4, .mov, .mkv or .avi",
        2);
  if (!FfmpegOnPath())
    return KitError(command, "the ffmpeg program is not on PATH (Debian: apt-get install ffmpeg)",
                    2);

  const std::string part = std::string(out) + ".part";
  const int k = static_cast<int>(scale);
  FILE* pipe = nullptr;
  bool broken = false;
  RecordingSignals signals;
  int code = 0;
  {
    Progress progress(range.Count());
    std::vector<uint8_t> rgb;
    code = RunShowImages(
        mosaic, [&](long n) { return Interrupted || range.Contains(n); },
        [&](const ShownFrame& frame) {
          if (Interrupted) return false;
          ScaledRgb(frame.image, k, rgb);
          // Started at the first frame, so a show that fails at once leaves no empty video.
          if (!pipe) {
            const std::string ffmpeg =
                std::string("ffmpeg -hide_banner -nostdin -loglevel error -y -f rawvideo") +
                " -pixel_format rgb24 -video_size " + std::to_string(frame.image.width * k) + "x" +
                std::to_string(frame.image.height * k) + " -framerate " + std::to_string(fps) +
                " -i - " + (lossless ? container->lossless : Lossy) +
                (container->extension == std::string(".mp4") ||
                         container->extension == std::string(".mov")
                     ? " -movflags +faststart"
                     : "") +
                " -f " + container->muxer + " " + Quoted(part);
            std::fflush(nullptr);
#ifdef _WIN32
            pipe = ZELVANE_POPEN(ffmpeg.c_str(), "wb");
#else
            pipe = ZELVANE_POPEN(ffmpeg.c_str(), "w");
#endif
            if (!pipe) {
              broken = true;
              KitError(command, std::string("cannot start ffmpeg: ") + std::strerror(errno), 3);
              return false;
            }
          }
          if (std::fwrite(rgb.data(), 1, rgb.size(), pipe) != rgb.size()) {
            broken = true;
            return false;
          }
          progress.Step();
          return frame.number < range.to;
        });
  }
  int status = 0;
  if (pipe) {
    if (std::fflush(pipe) != 0) broken = true;
    status = EncoderStatus(ZELVANE_PCLOSE(pipe));
  }
  if (Interrupted) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return KitError(command, "interrupted; no video written", 128 + Interrupted);
  }
  if (!pipe) return broken ? 3 : code;
  if (broken || status != 0) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return KitError(
        command,
        status > 0
            ? "ffmpeg failed (exit status " + std::to_string(status) + "); no video written"
            : std::string(status == 0 ? "ffmpeg stopped taking frames" : "ffmpeg did not finish") +
                  "; no video written",
        3);
  }
  std::error_code failed;
  std::filesystem::rename(part, out, failed);
  if (failed) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return KitError(command, "cannot write '" + std::string(out) + "': " + failed.message(), 3);
  }
  return code;
}
