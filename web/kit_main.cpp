// zelvane-kit.js: the kit's headless commands compiled to WebAssembly for node, so the browser's
// build of the show can be checked against the native one on any set of files.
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
};

void PrintUsage(FILE* out) {
  std::fprintf(out, "Usage: node zelvane-kit.js COMMAND [OPTIONS]\n\nCommands:\n");
  for (const Command& c : Commands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\nRun 'node zelvane-kit.js COMMAND --help' for a command's options.\n"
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
  std::fprintf(stderr, "zelvane-kit: unknown command '%s' (see 'node zelvane-kit.js --help')\n",
               argv[1]);
  return 2;
}
