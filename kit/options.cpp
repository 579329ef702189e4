/*
 * Turns the command tables into a parser, help texts and a tab-separated listing for scripts, so
 * the three agree on options, ranges and defaults. RunKitCommand is the way in for a command line:
 * it picks a subcommand by the first word and calls itself with the rest, or has
 * ReadKitCommandLine fill a KitArguments and hands that to the table's run function. Option values
 * are kept in vectors parallel to the table, and the accessors find their slot by name and kind.
 * Steps that can end a command return an optional exit code, where empty means go on. A folder
 * option changes the current directory of the whole process.
 */
#include "kit/options.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/links.h"

namespace {

// The options every command has, and those of the commands that read the show's files.
constexpr KitOption FolderOption =
    Text("--dir", "DIR", "read the show's files in DIR: the command runs as if started there");
// Kept apart because a KitOption holds a single name; the reader, the help and the script listing
// each add this one themselves.
constexpr const char* FolderShort = "-C";

// The arguments that name what a command writes.
bool IsOutputArgument(const char* name) {
  // The match is on the name in the command's table, so an output argument has to be called OUT or
  // DIR there to be rewritten after -C.
  return !std::strcmp(name, "OUT") || !std::strcmp(name, "DIR");
}

bool IsHelp(const std::string& argument) {
  return argument == "-h" || argument == "--help";
}

// 12345678 as "12,345,678".
std::string Grouped(long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is still to come, and only from five digits
    // on: 1930 stays "1930", 12345 becomes "12,345".
    if (i && (digits.size() - i) % 3 == 0 && digits.size() > 4) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// "enlarge K times (1 to 8, default 1)": the help line with what the table says of its values.
std::string HelpLine(const KitOption& option) {
  std::string line = option.help;
  // Stays empty for a flag and for a text without a stated default, and then no brackets are
  // added.
  std::string values;
  if (option.kind == OptionKind::Number)
    values = Grouped(option.min) + " to " + Grouped(option.max) + ", default " +
             (option.shown ? std::string(option.shown) : Grouped(option.fallback));
  else if (option.kind == OptionKind::Text && option.shown)
    values = std::string("default ") + option.shown;
  if (!values.empty()) line += " (" + values + ")";
  return line;
}

// Distance between two names: letters put in, left out, changed or two swapped.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b. Row 0 and
  // column 0 are the cost of building a name from nothing, or of dropping it whole.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // In order: a letter of a left out, a letter of b put in, or one letter changed, which is
      // free when they are equal.
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped count as one slip instead of two: "trcae" is 1 from "trace". This
      // looks two letters back in both names, hence the bounds on i and j.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// "window or show", "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  for (const char* at = text; *at;) {
    const char* end = std::strchr(at, ' ');
    if (!end) end = at + std::strlen(at);
    // Spaces at the start, at the end or in a row give no empty words.
    if (end > at) words.emplace_back(at, end);
    // At the last word this stays on the terminator, which ends the loop, instead of stepping past
    // it.
    at = *end ? end + 1 : end;
  }
  return words;
}

std::string OptionWords(const KitOption& option) {
  std::string words = option.name;
  // A flag's value is the empty string, so it shows as its bare name.
  if (*option.value) words.append(" ").append(option.value);
  return words;
}

std::string FullName(const KitCommand& command) {
  return command.parent ? std::string(command.parent) + " " + command.name : command.name;
}

// The usage line, wrapped under its command name.
std::string UsageLine(const KitCommand& command) {
  const std::string head = "Usage: zelvane-kit " + FullName(command);
  std::vector<std::string> words;
  for (const char* argument : command.arguments) words.emplace_back(argument);
  for (const KitOption& option : command.options) {
    std::string word = "[";
    word.append(OptionWords(option)).append("]");
    words.push_back(word);
  }
  if (command.readsShow) words.emplace_back("[-C DIR]");
  std::string text = head;
  size_t column = head.size();
  for (const std::string& word : words) {
    // The 1 is the space before the word. A word is moved whole and never split, so one option
    // keeps its value on the same line.
    if (column + 1 + word.size() > 96) {
      text.append("\n").append(head.size(), ' ');
      // The indent is as long as the head, so wrapped words stand under the first argument:
      // "Usage: zelvane-kit frame" is 24 characters, and with the space words start after 25 on
      // every line.
      column = head.size();
    }
    text.append(" ").append(word);
    column += 1 + word.size();
  }
  return text.append("\n");
}

// Rows are collected before anything is laid out, since the width of the left column depends on
// the longest of them.
struct HelpRow {
  std::string left, right;
};

std::vector<HelpRow> OptionRows(const KitCommand& command) {
  std::vector<HelpRow> rows;
  for (const KitOption& option : command.options)
    rows.push_back({OptionWords(option), HelpLine(option)});
  if (command.readsShow)
    rows.push_back(
        {std::string(FolderShort) + " DIR, " + OptionWords(FolderOption), HelpLine(FolderOption)});
  rows.push_back({"-h, --help", "show this help"});
  return rows;
}

std::string SubcommandList(const KitCommand& command) {
  size_t width = 0;
  for (const KitCommand& sub : command.subcommands) width = std::max(width, std::strlen(sub.name));
  std::string text;
  for (const KitCommand& sub : command.subcommands) {
    // width is the longest name, so the padding is at least two blanks and the subtraction cannot
    // go below zero.
    text += "  " + std::string(sub.name) + std::string(width + 2 - std::strlen(sub.name), ' ') +
            sub.summary + "\n";
  }
  return text;
}

}  // namespace

bool ParseWholeNumber(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  // strtol sets errno when the number does not fit a long but does not clear it on success, so an
  // old ERANGE would refuse a good number.
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  // The first test refuses text without a number, such as "" or "abc", the second anything left
  // over, as in "12x". Both bounds are allowed values. On a refusal `value` is left as it was.
  if (end == text || *end != '\0' || errno == ERANGE || parsed < min || parsed > max) return false;
  value = parsed;
  return true;
}

std::string ExitCodeHelp() {
  std::string text = "Exit status, the same for every zelvane-kit command:\n";
  for (const KitExitRow& row : KitExitTable) {
    // A row must fit in here with its newline; snprintf would cut a longer one and the next row
    // would run on from it.
    char line[160];
    std::snprintf(line, sizeof line, "  %-6s %s\n", row.code, row.meaning);
    text += line;
  }
  return text;
}

// A command with subcommands shows only their usage lines and summaries; the options are in each
// subcommand's own help. Any other command gets its usage, prose, option rows and notes. Both end
// with the exit codes.
std::string KitHelp(const KitCommand& command) {
  std::string text;
  if (!command.subcommands.empty()) {
    // The first usage line has no newline before it, so the search below passes over it. Six
    // blanks replace the six characters of "Usage:", which leaves the wrapped lines in place.
    for (const KitCommand& sub : command.subcommands) text += UsageLine(sub);
    // The first line says "Usage:", the others line up under it.
    for (size_t at = text.find("\nUsage: "); at != std::string::npos;
         at = text.find("\nUsage: ", at + 1))
      text.replace(at + 1, 6, "      ");
    text.append("\n").append(SubcommandList(command)).append("\n").append(command.about);
    return text.append("\n").append(ExitCodeHelp());
  }
  text.append(UsageLine(command)).append("\n").append(command.about).append("\nOptions:\n");
  const std::vector<HelpRow> rows = OptionRows(command);
  size_t width = 0;
  for (const HelpRow& row : rows) width = std::max(width, row.left.size());
  for (const HelpRow& row : rows) {
    // Two blanks, the padded left column and a gap of two make the help text start at width + 4.
    text.append("  ").append(row.left).append(width + 2 - row.left.size(), ' ');
    // Wrapped at word boundaries under the column it starts in.
    size_t column = width + 4;
    for (size_t at = 0; at < row.right.size();) {
      size_t end = row.right.find(' ', at);
      if (end == std::string::npos) end = row.right.size();
      // The first word is never wrapped, however long, or a row could begin with an empty line.
      if (at > 0 && column + (end - at) > 96) {
        text.append("\n").append(width + 4, ' ');
        column = width + 4;
      } else if (at > 0) {
        text.append(" ");
        ++column;
      }
      text.append(row.right, at, end - at);
      column += end - at;
      // Steps over the space; after the last word this lies beyond the text and ends the loop.
      at = end + 1;
    }
    text.append("\n");
  }
  if (command.notes) text.append("\n").append(command.notes);
  return text.append("\n").append(ExitCodeHelp());
}

// A command with subcommands has no rows of its own, only theirs under their full names. Each row
// has four tabs even where a field is empty, so scripts can rely on the position of a field.
std::string KitOptionTable(const KitCommand& command) {
  std::string text;
  if (!command.subcommands.empty()) {
    for (const KitCommand& sub : command.subcommands) text += KitOptionTable(sub);
    return text;
  }
  const std::string name = FullName(command);
  for (const KitOption& option : command.options)
    text += name + "\t" + option.name + "\t" + option.value + "\t" + HelpLine(option) + "\t" +
            (option.choices ? option.choices : "") + "\n";
  if (command.readsShow) {
    // A row holds one spelling, so the short and the long name get one each, as do -h and --help.
    text += name + "\t" + FolderShort + "\tDIR\t" + HelpLine(FolderOption) + "\t\n";
    text += name + "\t" + FolderOption.name + "\tDIR\t" + HelpLine(FolderOption) + "\t\n";
  }
  text += name + "\t-h\t\tshow this help\t\n";
  text += name + "\t--help\t\tshow this help\t\n";
  return text;
}

void PrintKitVersion() {
  std::printf("zelvane-kit %s\n", ZELVANE_VERSION);
}

std::string DidYouMean(const std::string& given, std::span<const std::string> names) {
  std::vector<std::string> best;
  size_t bestDistance = 2;  // at most two slips
  // For a word of nothing but dashes the search finds nothing, and the word's whole length is
  // used.
  const size_t dashes = std::min(given.find_first_not_of('-'), given.size());
  for (const std::string& name : names) {
    // The start of one name only is taken for it, as a slip of one.
    const bool start = given.size() > dashes + 1 && name.size() > given.size() &&
                       name.compare(0, given.size(), given) == 0;
    // The start of a name costs 1 however much is missing: "--fu" is 1 from "--fullscreen", where
    // the edit distance is 8. It needs two characters after the dashes, so "--f" does not count as
    // a start.
    const size_t distance = start ? 1 : EditDistance(given, name);
    // A slip must leave most of a name: "--to" is no slip for "--fps".
    const size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
    // A distance of 0 is the name itself, so there is nothing to suggest. Otherwise each slip
    // needs three letters of the name, dashes not counted: "--fsp" may mean "--fps", but two slips
    // need a name of six letters.
    if (distance == 0 || distance * 3 > letters) continue;
    // A nearer name drops those found so far; equally near ones are all kept, in the order of
    // `names`.
    if (distance < bestDistance) best.clear();
    if (distance <= bestDistance) {
      bestDistance = distance;
      best.push_back("'" + name + "'");
    }
  }
  if (best.empty()) return "";
  return "; did you mean " + Alternatives(best) + "?";
}

std::optional<int> RefuseFolder(const char* command, const char* out, const std::string& example) {
  std::error_code failed;
  // "-" is standard output, whatever the folder holds under that name. With the error code, a path
  // that is missing or cannot be examined counts as no folder instead of throwing, and is left for
  // the writing to deal with.
  if (!std::strcmp(out, "-") || !std::filesystem::is_directory(out, failed)) return std::nullopt;
  return KitError(command,
                  std::string("cannot write '") + out + "': it is a folder; name a file in it, " +
                      "such as '" + (std::filesystem::path(out) / example).string() + "'",
                  ExitCannotWrite);
}

int KitError(const char* command, const std::string& message, int code) {
  std::fprintf(stderr, "zelvane-kit%s%s: %s\n", *command ? " " : "", command, message.c_str());
  // Handing the code back lets a caller report and return in one statement.
  return code;
}

int ReportStandardOutputError(const char* command, int error) {
  static bool reported = false;
  if (!reported)
    KitError(command,
             std::string("cannot write to standard output") +
                 (error ? std::string(": ") + std::strerror(error) : std::string()),
             ExitCannotWrite);
  reported = true;
  return ExitCannotWrite;
}

int ReportOutOfMemory(const char* command) {
  static std::atomic<bool> reported{false};
  // Nothing is allocated for the line, as there may be nothing left.
  if (!reported.exchange(true)) std::fprintf(stderr, "zelvane-kit %s: out of memory\n", command);
  return ExitOutOfResources;
}

// The kind must match as well as the name: each value vector has a slot for every option, so
// asking for a text as a number would otherwise quietly return 0.
size_t KitArguments::Index(const char* name, OptionKind kind) const {
  for (size_t i = 0; i < spec_->options.size(); ++i)
    if (!std::strcmp(spec_->options[i].name, name) && spec_->options[i].kind == kind) return i;
  // A command asking for an option its table lacks is the kit's own mistake.
  throw std::logic_error(command_ + " has no option " + name);
}

// Looks at the table, not at what the user typed. Shared code asks this first, because the
// accessors throw for an option the command lacks.
bool KitArguments::Has(const char* name) const {
  for (const KitOption& option : spec_->options)
    if (!std::strcmp(option.name, name)) return true;
  return false;
}

bool KitArguments::Flag(const char* name) const {
  return flags_[Index(name, OptionKind::Flag)];
}

long KitArguments::Number(const char* name) const {
  return numbers_[Index(name, OptionKind::Number)];
}

const char* KitArguments::Text(const char* name) const {
  return texts_[Index(name, OptionKind::Text)];
}

// Goes through the words once from left to right, so the first bad word or help request decides: a
// bad option before --help is an error, after it is not seen. The folder is entered only once the
// whole line has been accepted.
std::optional<int> ReadKitCommandLine(const KitCommand& command, int argc, char** argv,
                                      KitArguments& line) {
  line = KitArguments{};
  line.spec_ = &command;
  line.command_ = FullName(command);
  // Points into line.command_, which therefore must not change while this function reports errors.
  const char* name = line.command_.c_str();
  const size_t count = command.options.size();
  // One slot per option in each vector, whatever its kind, so a single index serves all three.
  line.flags_.assign(count, false);
  line.numbers_.assign(count, 0);
  line.texts_.assign(count, nullptr);
  for (size_t i = 0; i < count; ++i) line.numbers_[i] = command.options[i].fallback;
  const char* folder = nullptr;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone "-" and an empty word are too short to be options and count as arguments.
    const bool looksLikeOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!looksLikeOption) {
      if (line.arguments_.size() == command.arguments.size())
        return KitError(name, "unexpected argument '" + argument + "' (see --help)", ExitUsage);
      // Keeps the pointer into argv, not the local copy, so argv must outlive `line`.
      line.arguments_.push_back(argv[i]);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (IsHelp(argument)) {
      std::fputs(KitHelp(command).c_str(), stdout);
      return ExitDone;
    }
    if (argument == "--version") {
      PrintKitVersion();
      return ExitDone;
    }
    const size_t equals = argument.find('=');
    // Without an '=' this is the whole word; "--scale=2" gives "--scale", and the value is taken
    // from argv below.
    const std::string given = argument.substr(0, equals);
    const bool isFolder = command.readsShow && (given == FolderShort || given == FolderOption.name);
    const KitOption* option = isFolder ? &FolderOption : nullptr;
    // For the folder option this stays at count, one past the last slot, so that case must leave
    // the loop before anything is stored by index.
    size_t index = count;
    for (size_t k = 0; k < count && !option; ++k)
      if (given == command.options[k].name) option = &command.options[index = k];
    if (!option) {
      std::vector<std::string> names = {"--help", "--version"};
      for (const KitOption& known : command.options) names.emplace_back(known.name);
      if (command.readsShow) names.emplace_back(FolderOption.name);
      return KitError(name,
                      "unknown option '" + given + "'" + DidYouMean(given, names) + " (see --help)",
                      ExitUsage);
    }
    if (option->kind == OptionKind::Flag) {
      if (equals != std::string::npos) return KitError(name, given + " takes no value", ExitUsage);
      line.flags_[index] = true;
      continue;
    }
    // The next word is taken as the value even if it starts with '-', so "--from -5" complains
    // about the number and not about an option. "--from=" gives an empty value, not a missing one.
    const char* value = nullptr;
    if (equals != std::string::npos)
      value = argv[i] + equals + 1;
    else if (i + 1 < argc)
      value = argv[++i];
    if (option->kind == OptionKind::Text) {
      if (!value) return KitError(name, given + " needs a value (see --help)", ExitUsage);
      if (isFolder) {
        // Only remembered here; the last folder given wins, as the last value does for other
        // options.
        folder = value;
        continue;
      }
      if (option->choices) {
        const std::vector<std::string> choices = Words(option->choices);
        if (std::find(choices.begin(), choices.end(), value) == choices.end())
          return KitError(name,
                          given + " must be " + Alternatives(choices) + ", not '" + value + "'" +
                              DidYouMean(value, choices),
                          ExitUsage);
      }
      line.texts_[index] = value;
      continue;
    }
    if (!value || !ParseWholeNumber(value, option->min, option->max, line.numbers_[index]))
      return KitError(name,
                      given + " needs a whole number from " + std::to_string(option->min) + " to " +
                          std::to_string(option->max) +
                          (value ? ", not '" + std::string(value) + "'" : std::string()),
                      ExitUsage);
  }
  // The number of arguments read so far is also the index of the first one missing, which the
  // message names.
  if (line.arguments_.size() < command.arguments.size())
    return KitError(
        name, std::string("missing ") + command.arguments[line.arguments_.size()] + " (see --help)",
        ExitUsage);
  if (folder) {
    std::string followed = folder, refused;
    if (!platform::FollowLinks(followed, refused)) {
      if (!refused.empty())
        return KitError(name,
                        "cannot read the show's files in '" + std::string(folder) +
                            "': " + platform::RefusedLinkReason(refused),
                        ExitCannotWrite);
      // Without a refused link to name, the folder is tried as it was given, and entering it
      // supplies the reason if it fails.
      followed = folder;
    }
    std::error_code failed;
    // From here on each relative path the process opens is taken in DIR.
    std::filesystem::current_path(followed, failed);
    if (failed)
      return KitError(
          name,
          "cannot read the show's files in '" + std::string(folder) + "': " + failed.message(),
          ExitUsage);
    // A relative output is taken in DIR, as the other names; its whole path is what every line
    // about it then names, since the user gave it from another folder.
    const std::filesystem::path here = std::filesystem::current_path(failed);
    // If the current path cannot be had, the names stay relative, which still leads into DIR.
    for (size_t i = 0; i < line.arguments_.size() && !failed; ++i) {
      const std::filesystem::path given = line.arguments_[i];
      if (!IsOutputArgument(command.arguments[i]) || given == "-" || given.is_absolute()) continue;
      // With "-C show" given in /home/me, "out.png" becomes "/home/me/show/out.png". Each string
      // has its own allocation, so the pointer kept in arguments_ stays valid when owned_ grows.
      line.owned_.push_back(std::make_unique<std::string>((here / given).string()));
      line.arguments_[i] = line.owned_.back()->c_str();
    }
  }
  return std::nullopt;
}

// Returns the exit code. For a command with subcommands the first word must name one of them or
// ask for help or the version; other options are not looked for at this level.
int RunKitCommand(const KitCommand& command, int argc, char** argv) {
  if (!command.subcommands.empty()) {
    const std::string first = argc > 0 ? argv[0] : "";
    // No subcommand is a usage error, so the help goes to standard error, unlike the help that was
    // asked for.
    if (argc < 1) {
      std::fputs(KitHelp(command).c_str(), stderr);
      return ExitUsage;
    }
    if (IsHelp(first)) {
      std::fputs(KitHelp(command).c_str(), stdout);
      return ExitDone;
    }
    if (first == "--version") {
      PrintKitVersion();
      return ExitDone;
    }
    std::vector<std::string> names;
    for (const KitCommand& sub : command.subcommands) {
      // The subcommand's name is dropped, so its own arguments again start at index 0.
      if (first == sub.name) return RunKitCommand(sub, argc - 1, argv + 1);
      names.emplace_back(sub.name);
    }
    return KitError(command.name,
                    "unknown " + std::string(command.name) + " command '" + first + "'" +
                        DidYouMean(first, names) + " (see 'zelvane-kit " + command.name +
                        " --help')",
                    ExitUsage);
  }
  KitArguments line;
  if (const std::optional<int> done = ReadKitCommandLine(command, argc, argv, line)) return *done;
  return command.run(line);
}

std::optional<int> ReadFrameRange(const KitArguments& line, FrameRange& range) {
  // Asking Has first leaves the default in place for an option the command lacks, where Number
  // would throw.
  if (line.Has("--from")) range.from = line.Number("--from");
  if (line.Has("--to")) range.to = line.Number("--to");
  if (line.Has("--every")) range.every = line.Number("--every");
  // The first frame always belongs to the range, so from = to still holds one frame; only from >
  // to is empty.
  if (range.from <= range.to) return std::nullopt;
  return KitError(
      line.Command(),
      "--from " + std::to_string(range.from) + " comes after --to " + std::to_string(range.to),
      ExitUsage);
}
