// The encoder program (ffmpeg) as a child process: it takes raw frames on its standard input and
// writes into an output the kit has opened. While it runs, an interruption ends it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Output;

struct Encoder {
  bool started = false;
  // What the system half keeps: the process and the pipe into it.
  int pid = -1;
  int input = -1;
  void* pipe = nullptr;
};

// True when `program` (without ".exe") is an executable file in a folder of PATH.
bool ProgramOnPath(const char* program);

// Starts `program` with `arguments` and, last, the output as ffmpeg's URL names it. A name
// beginning with '-' is never taken for an option. For the time it runs, writing into the pipe of
// an encoder that has died fails with EPIPE instead of ending the kit. False with the reason and
// errno on failure.
bool StartEncoder(const char* program, const std::vector<std::string>& arguments, Output& output,
                  Encoder& encoder, std::string& error);
bool FeedEncoder(Encoder& encoder, const uint8_t* bytes, size_t size);
// Ends the input and waits: the program's own exit code, or -1 when it did not exit normally.
// `broken` is set when the last bytes could not be handed over.
int FinishEncoder(Encoder& encoder, bool& broken);

// Kills the running encoder, if any, and waits for it. Safe in a signal handler.
void EndEncoderNow();
