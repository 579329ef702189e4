// zelvane-kit: the show's companion. Every subcommand drives the very same show code.
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& c : Commands)
    if (!std::strcmp(argv[1], c.name)) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "zelvane-kit: unknown command '%s' (see 'zelvane-kit --help')\n", argv[1]);
  return 2;
}
