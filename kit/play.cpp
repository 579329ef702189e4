// play: the show in a window of its own at a steady pace, with pause and single steps. The show
// runs headless on this thread; each frame waits in the present hook until its time has come.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "harness/harness.h"
#include "harness/show_files.h"
#include "harness/window_image.h"
#include "kit/kit.h"
#include "kit/options.h"

namespace {

using harness::WindowImage;
constexpr int WindowWidth = ShowWindowWidth, WindowHeight = ShowWindowHeight;

constexpr KitOption PlayOptions[] = {
    Number("--fps", "F", 0, 1000, 60, "frames per second; 0 runs as fast as possible"),
    Number("--scale", "K", 1, 8, 1,
           "enlarge the window K times (at most what fits the screen) with whole pixels"),
    Flag("--fullscreen", "fill the screen, enlarged by the largest whole factor that fits"),
};

const char* PlayAbout =
    "Runs the show on the files in the current folder and shows its window image frame by\n"
    "frame in a window of its own at a steady pace. The closing picture stays a moment, then\n"
    "the window closes. The title shows the frame number.\n"
    "\n"
    "Keys: Space pauses and resumes, Right arrow steps one frame while paused, Escape or\n"
    "closing the window quits.\n";

constexpr double ClosingSeconds = 1.5;

// SDL falls back to drivers that show nothing when it finds no display; playing needs one.
bool ShowsNothing(const char* driver) {
  return !driver || !SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy") ||
         !SDL_strcmp(driver, "evdev");
}

// The largest whole enlargement up to `wanted` at which the window fits the screen's usable
// area (at least 1); the screen's size in `screen`.
int FittingScale(int wanted, SDL_Rect& screen) {
  if (SDL_GetDisplayUsableBounds(0, &screen) != 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (WindowWidth * scale > screen.w || WindowHeight * scale > screen.h)) --scale;
  return scale;
}

// The window image enlarged `scale` times into 0x00RRGGBB rows `pitch` bytes apart, cut to
// width x height pixels.
void ScaleInto(const WindowImage& image, int scale, uint8_t* target, size_t pitch, int width,
               int height) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int r = 0; r * scale < height; ++r) {
    const uint32_t* line = image.pixels.data() + static_cast<size_t>(r) * image.width;
    uint8_t* first = target + static_cast<size_t>(r) * scale * pitch;
    if (scale == 1) {
      std::memcpy(first, line, rowBytes);
      continue;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(first);
    for (int c = 0; c < width; ++c) out[c] = line[c / scale];
    for (int k = 1; k < scale && r * scale + k < height; ++k)
      std::memcpy(first + k * pitch, first, rowBytes);
  }
}

class Player {
 public:
  explicit Player(long fps) : fps_(fps), frequency_(SDL_GetPerformanceFrequency()) {
    image_.width = WindowWidth;
    image_.height = WindowHeight;
    image_.pixels.assign(static_cast<size_t>(WindowWidth) * WindowHeight, 0);
  }
  ~Player() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool Open(int scale, bool fullscreen) {
    // The window's own framebuffer (X11's shared memory), as the show's window has it: SDL's
    // default, a texture through a renderer, is OpenGL drawn in software where there is no GPU.
    if (!SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11"))
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow("Zelvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               WindowWidth * scale, WindowHeight * scale,
                               fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!window_) return false;
    if (SDL_GetWindowSurface(window_)) return true;
    // A visual SDL's framebuffer cannot take (depth 8 or 30, say): a renderer's texture.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_)
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   WindowWidth, WindowHeight);
    return texture_ != nullptr;
  }

  // A group of presentations goes straight into the window's pixels where they are the window
  // image's own size and format, otherwise into the player's image, put on screen by Show.
  harness::Canvas BeginGroup() {
    SDL_Surface* target = renderer_ ? nullptr : SDL_GetWindowSurface(window_);
    direct_ = target && target->format->format == SDL_PIXELFORMAT_RGB888 &&
              target->w == WindowWidth && target->h == WindowHeight &&
              target->pitch == WindowWidth * 4 && !SDL_MUSTLOCK(target);
    uint32_t* pixels = direct_ ? static_cast<uint32_t*>(target->pixels) : image_.pixels.data();
    held_ = !direct_;
    return harness::Canvas{pixels, WindowWidth, WindowHeight};
  }

  // Shows one frame and waits for the next one's turn; false once the viewer has quit.
  bool Show(long number, bool closing) {
    number_ = number;
    closing_ = closing;
    Draw();
    SetTitle(closing_);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (closing_)
      deadline_ = now + Hold();
    else if (fps_ == 0 || number == 1)
      deadline_ = now + Period();
    Wait();
    // A frame that took long (a shape file read) does not make the next ones hurry.
    deadline_ = std::max(deadline_ + Period(), SDL_GetPerformanceCounter());
    return !quit_;
  }

 private:
  Uint64 Period() const { return fps_ > 0 ? frequency_ / static_cast<Uint64>(fps_) : 0; }
  Uint64 Hold() const { return static_cast<Uint64>(ClosingSeconds * frequency_); }

  // Puts the frame on screen: a drawn frame as it is, a held one enlarged to the largest whole
  // factor that fits, centred on black, and converted where the window has another format.
  void Draw() {
    if (renderer_) return DrawRendered();
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    if (direct_ && !held_) {
      const SDL_Rect all{0, 0, WindowWidth, WindowHeight};
      SDL_UpdateWindowSurfaceRects(window_, &all, 1);
      return;
    }
    const int scale = std::max(1, std::min(target->w / WindowWidth, target->h / WindowHeight));
    const int width = std::min(WindowWidth * scale, target->w);
    const int height = std::min(WindowHeight * scale, target->h);
    // A window smaller than the image shows its top-left part.
    const SDL_Rect placed{(target->w - width) / 2, (target->h - height) / 2, width, height};
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (cleared_ != target || clearedWidth_ != target->w || clearedHeight_ != target->h) {
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      cleared_ = target;
      clearedWidth_ = target->w;
      clearedHeight_ = target->h;
    }
    uint8_t* origin = static_cast<uint8_t*>(target->pixels) +
                      static_cast<size_t>(placed.y) * target->pitch +
                      static_cast<size_t>(placed.x) * target->format->BytesPerPixel;
    if (target->format->format == SDL_PIXELFORMAT_RGB888) {
      ScaleInto(image_, scale, origin, static_cast<size_t>(target->pitch), width, height);
    } else {
      // Another visual's format: enlarged first, then converted by SDL.
      converted_.resize(static_cast<size_t>(width) * height);
      ScaleInto(image_, scale, reinterpret_cast<uint8_t*>(converted_.data()),
                static_cast<size_t>(width) * 4, width, height);
      SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, converted_.data(), width * 4,
                        target->format->format, origin, target->pitch);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_UpdateWindowSurface(window_);
  }

  void DrawRendered() {
    SDL_UpdateTexture(texture_, nullptr, image_.pixels.data(), WindowWidth * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const int scale = std::max(1, std::min(width / WindowWidth, height / WindowHeight));
    const SDL_Rect target{(width - WindowWidth * scale) / 2, (height - WindowHeight * scale) / 2,
                          WindowWidth * scale, WindowHeight * scale};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // A window drawn straight into keeps its frame only as long as its surface; a paused one keeps
  // a copy, for when the surface is made anew.
  void KeepFrame(SDL_Surface* target) {
    if (!direct_ || held_ || !target) return;
    for (int r = 0; r < WindowHeight; ++r)
      std::memcpy(image_.pixels.data() + static_cast<size_t>(r) * WindowWidth,
                  static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(r) * target->pitch,
                  WindowWidth * 4);
    held_ = true;
  }

  // The title changes a few times a second while the show runs, and at once when it stops.
  void SetTitle(bool now) {
    const Uint64 time = SDL_GetPerformanceCounter();
    if (!now && !paused_ && time - titled_ < frequency_ / 10) return;
    titled_ = time;
    const std::string title = "Zelvane - frame " + std::to_string(number_) + "/" +
                              std::to_string(ShowFrameCount) + (paused_ ? " - paused" : "");
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void Handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) quit_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      Draw();
    if (event.type != SDL_KEYDOWN) return;
    switch (event.key.keysym.sym) {
      case SDLK_ESCAPE:
        quit_ = true;
        break;
      case SDLK_SPACE:
        if (event.key.repeat) break;
        paused_ = !paused_;
        if (paused_) KeepFrame(SDL_GetWindowSurface(window_));
        if (!paused_) deadline_ = SDL_GetPerformanceCounter() + (closing_ ? Hold() : 0);
        SetTitle(true);
        break;
      case SDLK_RIGHT:
        if (paused_) step_ = true;
        break;
      default:
        break;
    }
  }

  // Takes events until the deadline has passed (or, while paused, until a step is asked for).
  void Wait() {
    SDL_Event event;
    for (;;) {
      while (SDL_PollEvent(&event)) Handle(event);
      if (quit_) return;
      if (paused_) {
        if (step_) {
          step_ = false;
          return;
        }
        if (SDL_WaitEventTimeout(&event, 100)) Handle(event);
        continue;
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      if (now >= deadline_) return;
      // Sleep in the event wait while far off, and poll the last millisecond for a steady pace.
      const Uint64 left = (deadline_ - now) * 1000 / frequency_;
      if (left > 1 && SDL_WaitEventTimeout(&event, static_cast<int>(left - 1))) Handle(event);
    }
  }

  long fps_;
  Uint64 frequency_;
  Uint64 deadline_ = 0, titled_ = 0;
  long number_ = 0;
  bool paused_ = false, step_ = false, quit_ = false, closing_ = false;
  bool direct_ = false, held_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // only where the window has no framebuffer to draw into
  SDL_Texture* texture_ = nullptr;
  WindowImage image_;
  std::vector<uint32_t> converted_;
  const SDL_Surface* cleared_ = nullptr;
  int clearedWidth_ = 0, clearedHeight_ = 0;
};

int Play(const KitArguments& line) {
  const char* command = "play";
  const long fps = line.Number("--fps");
  long scale = line.Number("--scale");
  const bool fullscreen = line.Flag("--fullscreen");

  const std::string advice = "; run it from a desktop session, or 'zelvane-kit trace' without one";
#if defined(__linux__)
  // Asked without a display, SDL would probe and complain on its own before falling back.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return KitError(command,
                    "cannot open a window: no display here (neither DISPLAY nor WAYLAND_DISPLAY "
                    "is set)" +
                        advice,
                    ExitCannotWrite);
#endif
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return KitError(command, std::string("cannot open a window: ") + SDL_GetError(),
                    ExitCannotWrite);
  if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none";
    SDL_Quit();
    return KitError(
        command,
        "cannot open a window: no display here (SDL's video driver is '" + driver + "')" + advice,
        ExitCannotWrite);
  }
  if (!fullscreen) {
    SDL_Rect screen{};
    const int fitting = FittingScale(static_cast<int>(scale), screen);
    if (fitting < scale) {
      std::fprintf(stderr,
                   "zelvane-kit play: --scale %ld makes the window larger than the screen's %d x "
                   "%d; playing at --scale %d\n",
                   scale, screen.w, screen.h, fitting);
      scale = fitting;
    }
  }
  int code = 0;
  {
    Player player(fps);
    if (!player.Open(static_cast<int>(scale), fullscreen)) {
      code = KitError(command, std::string("cannot open a window: ") + SDL_GetError(),
                      ExitCannotWrite);
    } else {
      harness::FrameObserver observer;
      observer.canvas = [&] { return player.BeginGroup(); };
      observer.shown = [&](const harness::FrameShown& frame) {
        return player.Show(frame.number, frame.closing);
      };
      code = harness::ReportOutcome(command, harness::RunShow({}, observer));
    }
  }
  SDL_Quit();
  return code;
}

}  // namespace

const KitCommand PlayCommand = {
    "play",    "play the show in a window at a steady pace, with pause and steps",
    {},        PlayOptions,
    PlayAbout, nullptr,
    true,      Play,
    {},
};
