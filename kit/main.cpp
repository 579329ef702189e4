// zelvane-kit: the show's companion. Every subcommand drives the very same show code.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "files/interrupt.h"
#include "files/output.h"
#include "harness/harness.h"
#include "harness/window_image.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "platform/platform.h"

namespace {

// The order here is the order of the command list, of the suggestions for a mistyped name and of
// 'help --options'. Lookups go through this table as well, so a command left out by the build
// flags is an unknown command.
const KitCommand* const Commands[] = {
    &TraceCommand, &BenchCommand,
#ifndef ZELVANE_KIT_HEADLESS_ONLY
    &ShapeCommand, &FrameCommand, &RenderCommand, &RecordCommand,
#endif
#ifdef ZELVANE_KIT_PLAY
    &PlayCommand,
#endif
};

// Takes the stream because the same text is an answer on standard output when asked for, and part
// of an error on standard error when no command was given.
void PrintUsage(FILE* out) {
  std::fprintf(out, "Usage: zelvane-kit COMMAND [OPTIONS]\n\nCommands:\n");
  for (const KitCommand* c : Commands) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
  std::fprintf(out, "  %-10s %s\n", "help",
               "list the commands; 'help COMMAND' gives a command's options");
  std::fprintf(
      out,
      "\nRun 'zelvane-kit help COMMAND' or 'zelvane-kit COMMAND --help' for a command's\n"
      "options, 'zelvane-kit --version' for the version. The show's files are read from\n"
      "the current folder, or with -C DIR from DIR. '--' ends a command's options, so that a\n"
      "later argument may start with '-'.\n"
      "\n"
      "Outputs: a file is written to a temporary beside it and renamed into place once it\n"
      "is complete; '-' (standard output), devices and pipes are written directly.\n\n%s",
      ExitCodeHelp().c_str());
}

const KitCommand* Find(const char* name) {
  for (const KitCommand* c : Commands)
    if (!std::strcmp(name, c->name)) return c;
  return nullptr;
}

int Unknown(const char* name) {
  // "help" has no KitCommand of its own, so it is put in by hand; without it "hlep" would get no
  // suggestion.
  std::vector<std::string> names = {"help"};
  for (const KitCommand* c : Commands) names.emplace_back(c->name);
  // With an empty command name the line starts with plain "zelvane-kit:".
  return KitError("",
                  std::string("unknown command '") + name + "'" + DidYouMean(name, names) +
                      " (see 'zelvane-kit help')",
                  ExitUsage);
}

// Whatever a command printed must have reached standard output, or the command failed.
int CheckedStandardOutput(const char* command, int code) {
  // Cleared so that a value left by some earlier call is not reported as the reason for a failed
  // flush.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // A write may have failed long before this flush; the stream's error mark remembers it even when
  // the flush itself succeeds. The reason is then no longer known, so 0 is passed on below.
  if (flushed && !std::ferror(stdout)) return code;
  ReportStandardOutputError(command, flushed ? 0 : errno);
  // A command's own failure keeps its code: 5 stays 5, while 0 becomes 3.
  return code == 0 ? ExitCannotWrite : code;
}

// A command with its arguments; the show's own failures are its reports, these are the kit's.
int RunCommand(const KitCommand& c, int argc, char** argv) {
  int code;
  try {
    code = RunKitCommand(c, argc, argv);
  } catch (const std::bad_alloc&) {
    code = ReportOutOfMemory(c.name);
  } catch (const harness::ObserverOutOfMemory&) {
    code = ReportOutOfMemory(c.name);
  } catch (const std::system_error& error) {
    code =
        KitError(c.name, std::string("cannot start a thread: ") + error.what(), ExitOutOfResources);
  }
  // A command left by an exception may have left an output unfinished (record's ffmpeg with it).
  if (code == ExitOutOfResources) AbandonAllOutputs();
  // Comes last, so that it also covers help text and whatever was printed before an exception.
  return CheckedStandardOutput(c.name, code);
}

// The order of the tests matters: "help" alone is answered first, which is why the later help
// branches may read argv[2] without checking argc.
int Run(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return ExitUsage;
  }
  const char* first = argv[1];
  if (!std::strcmp(first, "--help") || !std::strcmp(first, "-h") ||
      (!std::strcmp(first, "help") && argc == 2)) {
    PrintUsage(stdout);
    return CheckedStandardOutput("--help", ExitDone);
  }
  if (!std::strcmp(first, "--version")) {
    PrintKitVersion();
    return CheckedStandardOutput("--version", ExitDone);
  }
  if (!std::strcmp(first, "help") && !std::strcmp(argv[2], "--options")) {
    // For the man page and the completion: every command's options from their tables.
    if (argc > 3) return KitError("help", "--options takes nothing after it", ExitUsage);
    for (const KitCommand* c : Commands) std::fputs(KitOptionTable(*c).c_str(), stdout);
    return CheckedStandardOutput("help", ExitDone);
  }
  if (!std::strcmp(first, "help")) {
    // help COMMAND [SUB] is COMMAND [SUB] --help.
    const KitCommand* command = Find(argv[2]);
    if (!command) return Unknown(argv[2]);
    if (argc > 4)
      return KitError("help", "takes a command and at most one of its subcommands", ExitUsage);
    // An array rather than a literal, because the arguments are passed on as non-const char*.
    char help[] = "--help";
    // "help shape from-image" becomes {"from-image", "--help"} with a count of 2. "help frame"
    // becomes {"--help", "--help"} with a count of 1, so the second is not read.
    char* arguments[3] = {argc > 3 ? argv[3] : help, help, nullptr};
    return RunCommand(*command, argc > 3 ? 2 : 1, arguments);
  }
  // Drops the program's name and the command's, so a command's arguments start at index 0.
  if (const KitCommand* command = Find(first)) return RunCommand(*command, argc - 2, argv + 2);
  return Unknown(first);
}

}  // namespace

int main(int argc, char** argv) {
  // Both set-up calls come before Run, so the interrupt cleanup is installed before a command can
  // begin an output.
  platform::ReserveStandardDescriptors();
  InstallInterruptCleanup("zelvane-kit: interrupted; the unfinished output is removed\n");
  return Run(argc, argv);
}
