// Command lines of the kit's commands: each command is one table (its arguments, its options with
// their values, ranges, defaults and one line of help, its prose), from which the reader checks a
// command line, and from which its --help, the man page and the bash completion are made.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/exit_codes.h"
#include "show/show.h"

enum class OptionKind { Flag, Number, Text };

struct KitOption {
  OptionKind kind;
  const char* name;   // "--scale"
  const char* value;  // what follows it in the help: "K", "FILE"; "" for a flag
  long min, max;      // a number's allowed values
  long fallback;      // a number's default
  const char* shown;  // the default as the help says it, when not the number ("all"); or null
  const char* help;   // one line
  const char* choices = nullptr;  // the words a text takes, by spaces ("window show"); or null
};

constexpr KitOption Flag(const char* name, const char* help) {
  return {OptionKind::Flag, name, "", 0, 0, 0, nullptr, help};
}
constexpr KitOption Number(const char* name, const char* value, long min, long max, long fallback,
                           const char* help, const char* shown = nullptr) {
  return {OptionKind::Number, name, value, min, max, fallback, shown, help};
}
// `shown` is the default in words ("DejaVu Sans"); the value is null when not given.
constexpr KitOption Text(const char* name, const char* value, const char* help,
                         const char* shown = nullptr) {
  return {OptionKind::Text, name, value, 0, 0, 0, shown, help};
}

// A text that is one of `choices` (words by spaces); the reader refuses any other.
constexpr KitOption Choice(const char* name, const char* value, const char* choices,
                           const char* help, const char* shown = nullptr) {
  return {OptionKind::Text, name, value, 0, 0, 0, shown, help, choices};
}

// A command line as read: the arguments in order and each option's value.
class KitArguments;

struct KitCommand {
  const char* name;                        // "frame", or a subcommand's own name: "from-image"
  const char* summary;                     // one line for the list of commands
  std::span<const char* const> arguments;  // "N", "OUT": each must be given
  std::span<const KitOption> options;
  const char* about;  // what the command does, after the usage line
  const char* notes;  // after the options, or null
  bool readsShow;     // reads the show's files: takes -C DIR / --dir DIR
  int (*run)(const KitArguments& line);
  std::span<const KitCommand> subcommands;  // shape's; then the command itself runs none
  const char* parent = nullptr;             // "shape" for its subcommands
};

class KitArguments {
 public:
  // The command's name as its lines say it: "frame", "shape from-image".
  const char* Command() const { return command_.c_str(); }
  const char* Argument(size_t index) const { return arguments_.at(index); }
  // Whether the command has the option at all (for code shared by commands).
  bool Has(const char* name) const;
  bool Flag(const char* name) const;
  long Number(const char* name) const;
  // Null when not given.
  const char* Text(const char* name) const;

 private:
  friend std::optional<int> ReadKitCommandLine(const KitCommand& command, int argc, char** argv,
                                               KitArguments& line);
  size_t Index(const char* name, OptionKind kind) const;
  const KitCommand* spec_ = nullptr;
  std::string command_;
  std::vector<const char*> arguments_;
  std::vector<std::unique_ptr<std::string>> owned_;  // arguments rewritten by -C
  std::vector<long> numbers_;
  std::vector<const char*> texts_;
  std::vector<bool> flags_;
};

// Reads the arguments after a command's name: options from its table and exactly its arguments
// in order; `--` ends the options, so later arguments starting with '-' are arguments (a lone `-`
// always is). `-h`/`--help` prints the help on standard output, `--version` the version; -C DIR
// and --dir DIR, for a command that reads the show's files, make DIR the current folder, as if
// the kit were started there. Empty to go on with `line`, else the exit code: 0 after the help,
// 2 after a one-line error on standard error.
std::optional<int> ReadKitCommandLine(const KitCommand& command, int argc, char** argv,
                                      KitArguments& line);

// Reads a command line for `command` and runs it, or its subcommand named by the first argument.
int RunKitCommand(const KitCommand& command, int argc, char** argv);

// A command's help (its usage, prose and generated options) followed by the exit-code table.
std::string KitHelp(const KitCommand& command);
// Every option of `command` and its subcommands, one a line for scripts (the man page, the
// completion): command, option, value, the help line and the choices (words by spaces, empty for
// any value), separated by tabs.
std::string KitOptionTable(const KitCommand& command);
// The exit-code table as the help shows it.
std::string ExitCodeHelp();
// "zelvane-kit 1.2.3".
void PrintKitVersion();

// The whole number in `text` if it lies in min ... max.
bool ParseWholeNumber(const char* text, long min, long max, long& value);

// "; did you mean '--fullscreen'?" when `given` is a slip for one of `names` (a letter or two
// off, or the start of only one), else "".
std::string DidYouMean(const std::string& given, std::span<const std::string> names);

// When `out`, a file to write, is a folder: the line saying so and naming a file in it
// (`example`, "frame-0383.png"), and ExitCannotWrite; else empty.
std::optional<int> RefuseFolder(const char* command, const char* out, const std::string& example);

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

// The range --from, --to and --every give (an option a command lacks keeps its default); empty
// when it holds a frame, else 2 after the error line.
std::optional<int> ReadFrameRange(const KitArguments& line, FrameRange& range);
