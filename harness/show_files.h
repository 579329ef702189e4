// Why the show failed on its files, in English, and the kit's line saying so.
#pragma once

#include <string>

#include "harness/harness.h"
#include "runtime/runtime.h"

namespace harness {

// What is wrong with a show file that raised `error`: "is missing", "is empty or has an odd
// number of bytes", ...
std::string ShowFileProblem(const RuntimeError& error);

// The show's own reader for the show file `name` in the current folder (the tile sheet's or a
// shape's): true with what is wrong when it refuses the file.
bool Refuses(const char* name, std::string& problem);

// The problem of the first missing file when none of the seven is in the folder.
inline constexpr const char* NoneThere = "is missing, as are the other six";

// The first of the show files in the current folder, in the order the show reads them, that the
// show's own readers refuse, and why; false (both left alone) when they take all seven.
bool FindRefusedFile(std::string& file, std::string& problem);

// The sentence every driver says after a failed run, naming the show file it failed on: "the show
// file 'quorl.frm' in FOLDER is missing", "none of the seven show files (quorl.frm, ...) is in
// FOLDER" when no file of those names is there, or "the show failed in FOLDER" when the show's
// readers take all seven (the failure was of another kind); empty when the run did not fail.
// `folder` is the folder as the reader knows it (a path, or "this folder"). Drivers add what to do.
std::string FailureSentence(const Outcome& outcome, const std::string& folder);

// After a run: flushes standard output and, after a failure, prints the line for
// `zelvane-kit <command>` naming the file, the folder and what to do. Returns outcome.code.
int ReportOutcome(const char* command, const Outcome& outcome);

}  // namespace harness
