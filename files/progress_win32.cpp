#include <cstdio>

#include "files/progress_system.h"

namespace files {

// The console has no cursor movement by escape codes everywhere: the line is redrawn after a
// carriage return and ended once the command is done.
void DrawProgressLine(const char* line, bool) {
  std::fprintf(stderr, "\r%s ", line);
}

void EndProgressLine(bool drawn) {
  if (drawn) std::fputc('\n', stderr);
}

}  // namespace files
