// The language runtime the show relies on: its random generator, its exceptions with their
// German texts, the error report, and the way a program ends.
#pragma once

#include <cstdint>
#include <string>

// An exception the show never catches; the program entry turns it into the error report.
struct RuntimeError {
  const char* className;  // "EInOutError", "EFOpenError", "EReadError", "EOutOfMemory"
  std::string message;
  const void* address;  // where it was raised
};

// Thrown to end the program normally with `code` (closing picture, or a harness that stops).
struct ProgramEnd {
  int code;
};

// The generator's state; 0 at start-up and never reseeded.
extern uint32_t RandomState;
// state := state * 134775813 + 1, then the upper half of state * n: a value in 0 ... n - 1.
uint32_t RandomBelow(uint32_t n);

// The runtime's start-up: every piece of initial data back to its start value.
void RuntimeStartup();

std::string InOutErrorText(int code);
[[noreturn]] void RaiseInOutError(int code);
[[noreturn]] void RaiseFileOpenError(const char* fileName);
[[noreturn]] void RaiseReadError();
[[noreturn]] void RaiseOutOfMemory();

// "Exception <class> in Modul <module> bei <offset>.\n<message><.>"
std::string ErrorReportText(const RuntimeError& error);
