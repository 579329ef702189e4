// zelvane-kit: the show's companion. Every subcommand drives the very same show code.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "kit/kit.h"
#include "kit/options.h"
#include "kit/output.h"
#include "kit/window_image.h"
#include "platform/platform.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

const Command Commands[] = {
    {"trace", TraceCommand, "run the show headless and print one checksum line per frame"},
    {"bench", BenchCommand, "time the whole show headless, with and without presenting"},
    {"shape", ShapeCommand, "inspect, preview and make shape files (.frm)"},
    {"frame", FrameCommand, "write the window image after one frame as a PNG picture"},
    {"render", RenderCommand, "write the window image after each chosen frame as PNG pictures"},
    {"record", RecordCommand, "encode the show as a video, one video frame per frame (ffmpeg)"},
#ifdef ZELVANE_KIT_PLAY
    {"play", PlayCommand, "play the show in a window at a steady pace, with pause and steps"},
#endif
};

void PrintUsage(FILE* out) {
  std::fprintf(out, "Usage: zelvane-kit COMMAND [OPTIONS]\n\nCommands:\n");
  for (const Command& c : Commands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\nRun 'zelvane-kit COMMAND --help' for a command's options.\n"
               "The show's files are read from the current folder.\n");
}

// Whatever a command printed must have reached standard output, or the command failed.
int CheckedStandardOutput(const char* command, int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return code;
  const std::string reason = !flushed && errno ? std::string(": ") + std::strerror(errno) : "";
  KitError(command, "cannot write to standard output" + reason, ExitCannotWrite);
  return code == 0 ? ExitCannotWrite : code;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(stdout);
    return CheckedStandardOutput("--help", 0);
  }
  for (const Command& c : Commands) {
    if (std::strcmp(argv[1], c.name)) continue;
    int code;
    // The show's own failures are its reports; these are the kit's.
    try {
      code = c.run(argc - 2, argv + 2);
    } catch (const std::bad_alloc&) {
      code = KitError(c.name, "out of memory", ExitOutOfResources);
    } catch (const KitOutOfMemory&) {
      code = KitError(c.name, "out of memory", ExitOutOfResources);
    } catch (const std::system_error& error) {
      code = KitError(c.name, std::string("cannot start a thread: ") + error.what(),
                      ExitOutOfResources);
    }
    return CheckedStandardOutput(c.name, code);
  }
  std::fprintf(stderr, "zelvane-kit: unknown command '%s' (see 'zelvane-kit --help')\n", argv[1]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReserveStandardDescriptors();
  InstallOutputCleanup("zelvane-kit: interrupted; the unfinished output is removed\n");
  return Run(argc, argv);
}
