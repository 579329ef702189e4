#include "kit/options.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseWholeNumber(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || parsed < min || parsed > max) return false;
  value = parsed;
  return true;
}

std::string ExitCodeHelp() {
  std::string text = "Exit status, the same for every zelvane-kit command:\n";
  for (const KitExitRow& row : KitExitTable) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-6s %s\n", row.code, row.meaning);
    text += line;
  }
  return text;
}

void PrintKitHelp(const char* help, FILE* out) {
  std::fprintf(out, "%s\n%s", help, ExitCodeHelp().c_str());
}

void PrintKitVersion() {
  std::printf("zelvane-kit %s\n", ZELVANE_VERSION);
}

int KitError(const char* command, const std::string& message, int code) {
  std::fprintf(stderr, "zelvane-kit%s%s: %s\n", *command ? " " : "", command, message.c_str());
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

int ParseKitCommandLine(const char* command, const char* help, int argc, char** argv,
                        std::initializer_list<KitOption> options,
                        std::initializer_list<const char**> positionals,
                        std::initializer_list<const char*> positionalNames) {
  const char** const* nextPositional = positionals.begin();
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool looksLikeOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!looksLikeOption) {
      if (nextPositional == positionals.end())
        return KitError(command, "unexpected argument '" + argument + "' (see --help)", ExitUsage);
      **nextPositional++ = argv[i];
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      PrintKitHelp(help, stdout);
      return ExitDone;
    }
    if (argument == "--version") {
      PrintKitVersion();
      return ExitDone;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const KitOption* option = nullptr;
    for (const KitOption& candidate : options)
      if (name == candidate.name) option = &candidate;
    if (!option) return KitError(command, "unknown option '" + name + "' (see --help)", ExitUsage);
    if (option->flag) {
      if (equals != std::string::npos)
        return KitError(command, name + " takes no value", ExitUsage);
      *option->flag = true;
      continue;
    }
    const char* value = nullptr;
    if (equals != std::string::npos)
      value = argv[i] + equals + 1;
    else if (i + 1 < argc)
      value = argv[++i];
    if (option->text) {
      if (!value) return KitError(command, name + " needs a value (see --help)", ExitUsage);
      *option->text = value;
      continue;
    }
    if (!value || !ParseWholeNumber(value, option->min, option->max, *option->number))
      return KitError(command,
                      name + " needs a whole number from " + std::to_string(option->min) + " to " +
                          std::to_string(option->max) +
                          (value ? ", not '" + std::string(value) + "'" : std::string()),
                      ExitUsage);
  }
  if (nextPositional != positionals.end()) {
    const char* missing = positionalNames.begin()[nextPositional - positionals.begin()];
    return KitError(command, std::string("missing ") + missing + " (see --help)", ExitUsage);
  }
  return -1;
}

int CheckFrameRange(const char* command, const FrameRange& range) {
  if (range.from <= range.to) return -1;
  return KitError(
      command,
      "--from " + std::to_string(range.from) + " comes after --to " + std::to_string(range.to),
      ExitUsage);
}
