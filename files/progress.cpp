/*
 * Counts finished frames and, when standard error is a terminal, draws a bar with the rate and
 * time left. Step does the work on each frame, measuring from the clock read in the constructor;
 * the destructor ends the line.
 */
#include "files/progress.h"

#include <cstdio>
#include <string>

#include "files/progress_system.h"
#include "files/system.h"

Progress::Progress(long total)
    : total_(total),
      active_(files::IsTerminal(stderr)),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {}

Progress::~Progress() {
  files::EndProgressLine(drawn_);
}

void Progress::Step() {
  ++done_;
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  // drawn_ lets the first frame through, however soon after the start it comes.
  if (done_ < total_ && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done_ / seconds : 0;
  constexpr long Width = 30;
  const long filled = total_ > 0 ? Width * done_ / total_ : Width;
  const std::string bar = std::string(filled, '#') + std::string(Width - filled, '.');
  char left[32] = "--:--";
  if (rate > 0) {
    // 300 frames left at 4 a second are 75 seconds, shown as 1:15.
    const long remaining = static_cast<long>((total_ - done_) / rate + 0.5);
    std::snprintf(left, sizeof left, "%ld:%02ld", remaining / 60, remaining % 60);
  }
  char line[160];
  std::snprintf(line, sizeof line, "[%s] %ld/%ld frames  %.1f fps  %s left", bar.c_str(), done_,
                total_, rate, left);
  files::DrawProgressLine(line, drawn_);
  std::fflush(stderr);
  drawn_ = true;
}
