// What the kit says after the show's own (German) report when the show fails on one of its files.
#pragma once

#include <string>

#include "runtime/runtime.h"

// What is wrong with a show file that raised `error`, in English: "is missing", "is empty or has
// an odd number of bytes", ...
std::string ShowFileProblem(const RuntimeError& error);

// After the show has failed in the current folder: finds the file it failed on (the first, in
// the order the show reads them, that its own readers refuse) and prints one line naming it, the
// folder and what to do.
void ExplainShowFailure(const char* command);

// The show, headless, in the current folder: RunShowProgram's exit code, with that line after a
// failure.
int RunShowForKit(const char* command);
