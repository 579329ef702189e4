// The kit's exit codes: one table for every command. Every --help prints it, and the man page is
// made from the help texts (packaging/kit_man_page.cmake), so this is its only home.
#pragma once

enum KitExit : int {
  ExitDone = 0,
  ExitShowFailed = 1,
  ExitUsage = 2,
  ExitCannotWrite = 3,
  ExitOutOfResources = 4,
  ExitBadInput = 5,
  ExitNoFfmpeg = 6,
  ExitSignalBase = 128,
};

struct KitExitRow {
  const char* code;
  const char* meaning;
};

// One row a line.
// clang-format off
inline constexpr KitExitRow KitExitTable[] = {
    {"0", "done"},
    {"1", "the show failed on one of its files (its report, then a line naming the file)"},
    {"2", "a bad command line"},
    {"3", "an output cannot be written: a file, a folder, standard output, the video, the window"},
    {"4", "too little memory, or no thread could be started"},
    {"5", "an input the command reads itself cannot be used: a picture, a font, a text"},
    {"6", "the ffmpeg program is missing (not on PATH)"},
    {"128+N", "interrupted by signal N (Ctrl-C: 130); no unfinished output is left"},
};
// clang-format on
