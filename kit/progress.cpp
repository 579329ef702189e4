/*
 * Draws a progress line on standard error with a bar, the count, the average rate and the time
 * left, redrawn in place as steps come in; when standard error is not a terminal it only counts.
 */
#include "kit/progress.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#define ZELVANE_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define ZELVANE_ISATTY(f) isatty(fileno(f))
#endif

Progress::Progress(long total)
    : total_(total),
      active_(ZELVANE_ISATTY(stderr) != 0),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {}

Progress::~Progress() {
#ifdef _WIN32
  // On Windows the drawn line has no newline of its own, so one is added if anything was drawn.
  if (drawn_) std::fputc('\n', stderr);
#endif
}

void Progress::Step() {
  ++done_;
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws come at most every 100 ms, but the first and the last step are drawn regardless.
  if (done_ < total_ && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done_ / seconds : 0;
  constexpr long Width = 30;
  const long filled = total_ > 0 ? Width * done_ / total_ : Width;
  const std::string bar = std::string(filled, '#') + std::string(Width - filled, '.');
  char left[32] = "--:--";
  if (rate > 0) {
    // Adding 0.5 rounds to whole seconds: 965 frames left at 10 a second are 97 s, shown as 1:37.
    const long remaining = static_cast<long>((total_ - done_) / rate + 0.5);
    std::snprintf(left, sizeof left, "%ld:%02ld", remaining / 60, remaining % 60);
  }
#ifdef _WIN32
  std::fprintf(stderr, "\r[%s] %ld/%ld frames  %.1f fps  %s left ", bar.c_str(), done_, total_,
               rate, left);
#else
  // The line is redrawn from the line below it, so whatever else comes to standard error (the
  // show's error report) starts on a line of its own.
  std::fprintf(stderr, "%s[%s] %ld/%ld frames  %.1f fps  %s left\033[K\n", drawn_ ? "\033[A\r" : "",
               bar.c_str(), done_, total_, rate, left);
#endif
  std::fflush(stderr);
  drawn_ = true;
}
