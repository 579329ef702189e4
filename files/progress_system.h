// How a terminal shows the progress line (progress_posix.cpp, progress_win32.cpp). Internal.
#pragma once

namespace files {

// `line` drawn on standard error, over the one drawn before when `again`.
void DrawProgressLine(const char* line, bool again);
// The command is done with the line (drawn at all when `drawn`).
void EndProgressLine(bool drawn);

}  // namespace files
