// Command lines of the kit's commands: a table of options per command, one-line errors.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "show/show.h"

struct KitOption {
  const char* name;       // "--scale"
  long* number;           // a whole number follows ("--scale 2" or "--scale=2"); null for a flag
  bool* flag;             // set when the option is given, for options without a value
  long min = 0, max = 0;  // the allowed values
};

// Reads options from `options` and exactly `positionals.size()` other arguments in order;
// `-h`/`--help` prints `help` on standard output. Returns -1 to go on, else the exit code: 0
// after the help, 2 after a one-line error on standard error.
int ParseKitCommandLine(const char* command, const char* help, int argc, char** argv,
                        std::initializer_list<KitOption> options,
                        std::initializer_list<const char**> positionals,
                        std::initializer_list<const char*> positionalNames);

// The whole number in `text` if it lies in min ... max.
bool ParseWholeNumber(const char* text, long min, long max, long& value);

// Exit codes every command shares.
constexpr int ExitCannotWrite = 3;     // an output (a file or standard output) cannot be written
constexpr int ExitOutOfResources = 4;  // memory or threads ran out

// Prints "zelvane-kit COMMAND: MESSAGE" on standard error and returns `code`.
int KitError(const char* command, const std::string& message, int code);

// The frames a command takes: from, to and every.
struct FrameRange {
  long from = 1, to = ShowFrameCount, every = 1;
  bool Contains(long frame) const {
    return frame >= from && frame <= to && (frame - from) % every == 0;
  }
  long Count() const { return to < from ? 0 : (to - from) / every + 1; }
};

// -1 when the range holds a frame, else 2 after the error line.
int CheckFrameRange(const char* command, const FrameRange& range);
