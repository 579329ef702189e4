// What an interruption does: on SIGINT, SIGTERM or SIGHUP (Ctrl-C and Ctrl-Break on Windows) the
// encoder program is ended first, every unfinished temporary is removed, a line goes to standard
// error and the program ends with 128 + the signal's number.
#pragma once

// Once at start, with the line to print. A signal ignored at start stays ignored.
void InstallInterruptCleanup(const char* line);
// The line a command prints when interrupted, e.g. "zelvane-kit record: interrupted; no video
// written"; printed even when nothing unfinished was removed.
void SetInterruptLine(const char* line);
// True once an interruption has begun ending the program.
bool Interrupted();

// While one lives on this thread, interruptions wait (so the handler never sees a temporary half
// registered). Not nested.
struct HeldInterrupts {
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};
