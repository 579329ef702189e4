// The one way the kit writes an output file. A regular file (new or existing) is written to a
// temporary file made exclusively beside it under a unique name and renamed over it once complete,
// so a failure or an interruption never leaves a part under the wanted name. `-` is standard
// output; a device or a named pipe is written directly, as a stream. A link is followed: a link to
// a regular file has its target replaced the same way (the link stays), a link to a device or
// pipe is written through, a link to nothing is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Output {
  std::string name;       // as the user gave it
  std::string target;     // the file replaced at the end; empty when written directly
  std::string temporary;  // the file being written; empty when written directly
  int descriptor = -1;
  int slot = -1;  // the temporary's place in the list the signal handler removes
  bool standardOutput = false;
};

// Once at start: removes every unfinished temporary on SIGINT, SIGTERM and SIGHUP (Ctrl-C and
// Ctrl-Break on Windows) and ends with 128 + the signal's number after `line` on standard error.
// A signal ignored at start stays ignored.
void InstallOutputCleanup(const char* line);
// The line printed on interruption, e.g. "zelvane-kit record: interrupted; no video written".
void SetInterruptLine(const char* line);
#ifndef _WIN32
// A child process (ffmpeg) that writes into a temporary: on interruption it is ended first.
void SetOutputChild(int pid);
#endif

// Ends the child process, if any, and removes every unfinished temporary: for a command that is
// left by an exception.
void AbandonAllOutputs();

// Opens `name` for writing as described above. False with a one-line reason naming the file.
bool OpenOutput(const std::string& name, Output& out, std::string& error);
bool WriteOutput(Output& out, const void* bytes, size_t size, std::string& error);
// Closes the output; a temporary is renamed into place. False (the temporary removed) on failure.
bool FinishOutput(Output& out, std::string& error);
// Closes the output and removes its temporary, if any.
void AbandonOutput(Output& out);
// Closes the descriptor only, for a program that then writes the file by its name itself.
void CloseOutputDescriptor(Output& out);
// True for a name of an open descriptor (/dev/stdout, /dev/fd/N): written through as it stands.
bool NamesADescriptor(const std::string& name);
// True when `name` would be written directly (standard output, a device, a pipe).
bool IsStreamOutput(const Output& out);

// All of `bytes` into `name`, written whole or not at all (streams: as far as they take them).
bool WriteFileWhole(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteFileWhole(const std::string& name, const uint8_t* bytes, size_t size, std::string& error);
