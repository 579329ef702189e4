// zelvane-window-bench: the show in its SDL window beside two bare SDL loops that open the same
// window and, for as many frames, give the window surface the same update pattern (three
// rectangles, then one): `fill` only fills the rectangles with a changing value (the least any
// presenter must do), `copy` copies a changing 32-bit image into them. Runs are interleaved in
// one session on the same display; each run is a fresh process, timed from its start to its last
// update. With --kit, `zelvane-kit play --fps 0` runs beside them as a fourth contender.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl_hook.h"
#include "platform/sdl_start.h"
#include "show/show.h"

namespace {

const char* Help =
    "Usage: zelvane-window-bench [--runs N] [--kit PATH]\n"
    "       zelvane-window-bench --kit PATH --share FRAMES\n"
    "\n"
    "Times, on the display in DISPLAY, N interleaved runs (default 5) of:\n"
    "  show     the show on the files in the current folder, in its window, from the start of\n"
    "           its process to its closing picture (the closing hold is timed apart)\n"
    "  fill     a bare SDL2 loop: the same window and hints, 1,930 frames, each filling three\n"
    "           rectangles of the window surface with a changing value (updated together),\n"
    "           then one (updated alone), as the show presents its images\n"
    "  copy     the same loop copying a changing 32-bit image into the rectangles instead\n"
    "  palette  a bare SDL2 loop that, for 1,930 frames, converts an 8-bit picture of the\n"
    "           window's size through a palette into the whole window surface and updates it:\n"
    "           what the paced player must do at least\n"
    "  play     with --kit: PATH play --fps 0, from its start to its exit, less its 1.5 s hold\n"
    "and prints the best and the median seconds of each and their ratios to the fill loop (and\n"
    "play's to the palette loop), the median frame (the median over the runs of each run's median\n"
    "time from one frame's last update to the next one's: robust against a busy machine) and the\n"
    "closing hold.\n"
    "\n"
    "With --share: PATH play --fps 60 --fullscreen over the show's last FRAMES frames, once with\n"
    "--scaling whole and once sharp, and prints the share of a core each took (its processor\n"
    "time over its time less the closing hold) and the screen's size.\n";

using Clock = std::chrono::steady_clock;

double Now() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

constexpr int Width = ShowWindowWidth, Height = ShowWindowHeight, Frames = ShowFrameCount,
              HoldPolls = 100001;

// The times a child sends back: its last update, and the end of its closing hold.
struct Times {
  double lastUpdate = 0, end = 0;
  long groups = 0;
  double frame = 0;  // the median time between two frames' ends
  double cpu = 0;    // processor time of the process up to its last update
};

// A process's processor time, user and system.
double CpuSeconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

Times ShowTimes;
std::vector<double> FrameEnds;

double MedianFrame() {
  std::vector<double> gaps;
  for (size_t i = 1; i < FrameEnds.size(); ++i) gaps.push_back(FrameEnds[i] - FrameEnds[i - 1]);
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

// Called by the SDL window after every group of presentations.
void GroupShown() {
  ShowTimes.lastUpdate = Now();
  ShowTimes.cpu = CpuSeconds();
  // Groups alternate: the background's three copies, then the main image.
  if (++ShowTimes.groups % 2 == 0) FrameEnds.push_back(ShowTimes.lastUpdate);
}

Times RunShow() {
  FrameEnds.reserve(Frames);
  sdl::SetGroupShownHook(GroupShown);
  RunShowProgram();
  ShowTimes.end = Now();
  ShowTimes.frame = MedianFrame();
  return ShowTimes;
}

void CopyRect(SDL_Surface* target, const std::vector<uint32_t>& source, const SDL_Rect& r) {
  for (int row = r.y; row < r.y + r.h; ++row)
    std::memcpy(static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(row) * target->pitch +
                    static_cast<size_t>(r.x) * 4,
                source.data() + static_cast<size_t>(row) * Width + r.x,
                static_cast<size_t>(r.w) * 4);
}

// A bare loop's window, SDL started as the show's window starts it; null if it cannot be had.
SDL_Window* OpenBareWindow() {
  FrameEnds.reserve(Frames);
  std::string error;
  if (!sdl::StartVideo(sdl::Linked(), nullptr, nullptr, 0, error)) return nullptr;
  return SDL_CreateWindow("Zelvane", 0, 0, Width, Height, SDL_WINDOW_SHOWN);
}

// A bare loop's next frame: one event taken, then the window surface, null unless 32-bit.
SDL_Surface* NextSurface(SDL_Window* window) {
  SDL_Event event;
  SDL_PollEvent(&event);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  return surface && surface->format->BytesPerPixel == 4 ? surface : nullptr;
}

// The end of a bare loop's run: its times, then the events it leaves, as the show's run has them.
Times Finished(Times times, SDL_Window* window) {
  times.lastUpdate = Now();
  times.cpu = CpuSeconds();
  times.frame = MedianFrame();
  SDL_Event event;
  for (int i = 0; i < HoldPolls; ++i) SDL_PollEvent(&event);
  times.end = Now();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return times;
}

// fill: the rectangles filled with a value; otherwise copied from a 32-bit image.
Times RunBare(bool fill) {
  Times times;
  SDL_Window* window = OpenBareWindow();
  if (!window) return times;
  // Two images, so every frame writes different pixels.
  std::vector<uint32_t> images[2];
  for (int k = 0; k < 2 && !fill; ++k) {
    images[k].resize(static_cast<size_t>(Width) * Height);
    for (size_t i = 0; i < images[k].size(); ++i)
      images[k][i] = static_cast<uint32_t>((i * 2654435761u >> 8) + k * 0x10101) & 0xFFFFFF;
  }
  const SDL_Rect background[3] = {{640, 0, 384, 480}, {640, 480, 384, 310}, {0, 480, 640, 310}};
  const SDL_Rect main{0, 0, 640, 480};
  for (int f = 0; f < Frames; ++f) {
    SDL_Surface* surface = NextSurface(window);
    if (!surface) return times;
    const std::vector<uint32_t>& image = images[f % 2];
    const Uint32 value = static_cast<Uint32>(f) * 0x010203u & 0xFFFFFF;
    for (const SDL_Rect& r : background) {
      if (fill)
        SDL_FillRect(surface, &r, value);
      else
        CopyRect(surface, image, r);
    }
    SDL_UpdateWindowSurfaceRects(window, background, 3);
    surface = SDL_GetWindowSurface(window);
    if (fill)
      SDL_FillRect(surface, &main, value ^ 0x808080);
    else
      CopyRect(surface, images[(f + 1) % 2], main);
    SDL_UpdateWindowSurfaceRects(window, &main, 1);
    times.groups += 2;
    FrameEnds.push_back(Now());
  }
  return Finished(times, window);
}

// palette: an 8-bit picture of the window's size through a palette into the whole surface.
Times RunPalette() {
  Times times;
  SDL_Window* window = OpenBareWindow();
  if (!window) return times;
  // Two pictures, so every frame writes different pixels; a palette of every colour kind.
  std::vector<uint8_t> pictures[2];
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) colour[i] = static_cast<uint32_t>(i * 2654435761u >> 8) & 0xFFFFFF;
  for (int k = 0; k < 2; ++k) {
    pictures[k].resize(static_cast<size_t>(Width) * Height);
    for (size_t i = 0; i < pictures[k].size(); ++i)
      pictures[k][i] = static_cast<uint8_t>((i * 2246822519u >> 13) + k * 37);
  }
  for (int f = 0; f < Frames; ++f) {
    SDL_Surface* surface = NextSurface(window);
    if (!surface) return times;
    const uint8_t* in = pictures[f % 2].data();
    for (int row = 0; row < Height; ++row) {
      uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                  static_cast<size_t>(row) * surface->pitch);
      const uint8_t* line = in + static_cast<size_t>(row) * Width;
      for (int c = 0; c < Width; ++c) out[c] = colour[line[c]];
    }
    SDL_UpdateWindowSurface(window);
    times.groups += 1;
    FrameEnds.push_back(Now());
  }
  return Finished(times, window);
}

// One contender in a child process; the times are relative to the fork.
bool Child(int which, const char* kit, Times& times) {
  std::fflush(stdout);
  std::fflush(stderr);
  int channel[2];
  if (pipe(channel) != 0) return false;
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(channel[0]);
    if (which == 4) {
      dup2(open("/dev/null", 1), 1);
      execl(kit, kit, "play", "--fps", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    const Times t = which == 0 ? RunShow() : which == 3 ? RunPalette() : RunBare(which == 1);
    const bool ok = write(channel[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
    _exit(ok ? 0 : 1);
  }
  close(channel[1]);
  Times got;
  const ssize_t n = read(channel[0], &got, sizeof got);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double end = Now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (which == 4) {
    times.lastUpdate = end - start - 1.5;
    times.end = end - start;
    times.groups = Frames;
    times.cpu = CpuSeconds(usage);
    return true;
  }
  if (n != static_cast<ssize_t>(sizeof got) || got.lastUpdate == 0) return false;
  times.lastUpdate = got.lastUpdate - start;
  times.end = got.end - start;
  times.groups = got.groups;
  times.frame = got.frame;
  times.cpu = got.cpu;
  return true;
}

// The kit's player at 60 frames per second in full screen over the last `frames` frames: the
// share of a core it takes (processor time over wall time, the closing hold left out).
bool Share(const char* kit, long frames, const char* scaling, double& share) {
  std::fflush(stdout);
  const std::string from = std::to_string(Frames - frames + 1);
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(open("/dev/null", 1), 1);
    execl(kit, kit, "play", "--fps", "60", "--fullscreen", "--scaling", scaling, "--from",
          from.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = Now() - start - 1.5;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seconds <= 0) return false;
  share = CpuSeconds(usage) / seconds;
  return true;
}

int PrintShares(const char* kit, long frames) {
  int width = 0, height = 0;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
      width = bounds.w;
      height = bounds.h;
    }
    SDL_Quit();
  }
  for (const char* scaling : {"whole", "sharp"}) {
    double share = 0;
    if (!Share(kit, frames, scaling, share)) {
      std::fprintf(stderr, "zelvane-window-bench: play --scaling %s failed\n", scaling);
      return 1;
    }
    std::printf("share %s %dx%d %.4f\n", scaling, width, height, share);
  }
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 5, share = 0;
  const char* kit = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(Help, stdout);
      return 0;
    } else if (a == "--runs" && i + 1 < argc) {
      char* end = nullptr;
      runs = std::strtol(argv[++i], &end, 10);
      if (*end || runs < 1 || runs > 1000) {
        std::fprintf(stderr, "zelvane-window-bench: --runs takes 1 to 1000\n");
        return 2;
      }
    } else if (a == "--kit" && i + 1 < argc) {
      kit = argv[++i];
    } else if (a == "--share" && i + 1 < argc) {
      char* end = nullptr;
      share = std::strtol(argv[++i], &end, 10);
      if (*end || share < 1 || share > Frames) {
        std::fprintf(stderr, "zelvane-window-bench: --share takes 1 to %d frames\n", Frames);
        return 2;
      }
    } else {
      std::fprintf(stderr, "zelvane-window-bench: unknown argument '%s' (see --help)\n", argv[i]);
      return 2;
    }
  }
  if (share) {
    if (!kit) {
      std::fprintf(stderr, "zelvane-window-bench: --share needs --kit\n");
      return 2;
    }
    return PrintShares(kit, share);
  }
  const int contenders = kit ? 5 : 4;
  const char* names[5] = {"show", "fill", "copy", "palette", "play"};
  std::vector<double> toLast[5], hold[5], frame[5], cpu[5];
  for (long run = 0; run < runs; ++run) {
    for (int k = 0; k < contenders; ++k) {
      // Each run starts with another contender, so none always goes first.
      const int which = static_cast<int>((k + run) % contenders);
      Times t;
      if (!Child(which, kit, t)) {
        std::fprintf(stderr, "zelvane-window-bench: the %s run failed\n", names[which]);
        return 1;
      }
      if (which == 0 && t.groups != 2 * Frames) {
        std::fprintf(stderr, "zelvane-window-bench: the show presented %ld groups, not %d\n",
                     t.groups, 2 * Frames);
        return 1;
      }
      toLast[which].push_back(t.lastUpdate);
      hold[which].push_back(t.end - t.lastUpdate);
      frame[which].push_back(t.frame);
      cpu[which].push_back(t.cpu);
    }
  }
  const double bareBest = *std::min_element(toLast[1].begin(), toLast[1].end());
  const double bareMedian = Median(toLast[1]);
  const double bareFrame = Median(frame[1]);
  std::printf("%-7s %8s %8s %6s %6s %9s %6s %7s %7s\n", "", "best s", "median s", "ratio", "ratio",
              "frame us", "ratio", "cpu s", "hold s");
  for (int k = 0; k < contenders; ++k) {
    const double best = *std::min_element(toLast[k].begin(), toLast[k].end());
    const double median = Median(toLast[k]);
    std::printf("%-7s %8.3f %8.3f %6.2f %6.2f", names[k], best, median, best / bareBest,
                median / bareMedian);
    if (k < 4)
      std::printf(" %9.1f %6.2f", Median(frame[k]) * 1e6, Median(frame[k]) / bareFrame);
    else
      std::printf(" %9s %6s", "-", "-");
    std::printf(" %7.3f %7.3f\n", Median(cpu[k]), Median(hold[k]));
  }
  if (kit) {
    std::vector<double> ratios;
    for (size_t r = 0; r < toLast[4].size(); ++r) ratios.push_back(toLast[4][r] / toLast[3][r]);
    std::printf("play / palette: median of the runs' ratios %.2f, best / best %.2f\n",
                Median(ratios),
                *std::min_element(toLast[4].begin(), toLast[4].end()) /
                    *std::min_element(toLast[3].begin(), toLast[3].end()));
  }
  return 0;
}
