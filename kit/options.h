// Command lines of the kit's commands: a table of options per command, one-line errors, and the
// help every command prints with the kit's exit-code table.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "kit/exit_codes.h"
#include "show/show.h"

struct KitOption {
  const char* name;             // "--scale"
  long* number;                 // a whole number follows ("--scale 2" or "--scale=2")
  bool* flag;                   // set when the option is given, for options without a value
  long min = 0, max = 0;        // the allowed values of a number
  const char** text = nullptr;  // any text follows ("--font FILE"); null unless wanted
};

// An option whose value is any text.
inline KitOption TextOption(const char* name, const char** text) {
  return KitOption{name, nullptr, nullptr, 0, 0, text};
}

// Reads options from `options` and exactly `positionals.size()` other arguments in order; `--`
// ends the options, so later arguments starting with '-' are positional (a lone `-` always is).
// `-h`/`--help` prints `help` and the exit codes on standard output, `--version` the version.
// Returns -1 to go on, else the exit code: 0 after the help, 2 after a one-line error on
// standard error.
int ParseKitCommandLine(const char* command, const char* help, int argc, char** argv,
                        std::initializer_list<KitOption> options,
                        std::initializer_list<const char**> positionals,
                        std::initializer_list<const char*> positionalNames);

// A command's help followed by the exit-code table.
void PrintKitHelp(const char* help, FILE* out);
// The exit-code table as the help shows it.
std::string ExitCodeHelp();
// "zelvane-kit 1.2.3".
void PrintKitVersion();

// The whole number in `text` if it lies in min ... max.
bool ParseWholeNumber(const char* text, long min, long max, long& value);

// Prints "zelvane-kit COMMAND: MESSAGE" on standard error and returns `code`.
int KitError(const char* command, const std::string& message, int code);

// "cannot write to standard output" with the system's reason (`error`, 0 for none), printed
// once however often it is reported; returns ExitCannotWrite.
int ReportStandardOutputError(const char* command, int error);

// "out of memory", printed once however many threads run out; returns ExitOutOfResources.
int ReportOutOfMemory(const char* command);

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
