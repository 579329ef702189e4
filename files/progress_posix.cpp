#include <cstdio>

#include "files/progress_system.h"

namespace files {

// The line is redrawn from the line below it, so whatever else comes to standard error (the
// show's error report) starts on a line of its own.
void DrawProgressLine(const char* line, bool again) {
  std::fprintf(stderr, "%s%s\033[K\n", again ? "\033[A\r" : "", line);
}

void EndProgressLine(bool) {}

}  // namespace files
