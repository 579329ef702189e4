// The runtime's exceptions with their German texts, and the text of its error report.
#pragma once

#include <string>

// What went wrong, for programs that explain a failure in words of their own; the report shows
// the class name and the German message instead.
enum class ErrorKind { InOut, FileOpen, Read, OutOfMemory, NoExactValue };

// An exception the show never catches; the program entry turns it into the error report.
struct RuntimeError {
  const char* className;  // "EInOutError", "EFOpenError", "EReadError", "EOutOfMemory"
  std::string message;
  const void* address;  // where it was raised
  ErrorKind kind;
  int ioCode;  // an EInOutError's code, numbered as on Windows (platform/platform.h); else 0
};

// Thrown to end the program normally with `code` (closing picture, or a harness that stops).
struct ProgramEnd {
  int code;
};

std::string InOutErrorText(int code);
[[noreturn]] void RaiseInOutError(int code);
[[noreturn]] void RaiseFileOpenError(const char* fileName);
[[noreturn]] void RaiseReadError();
[[noreturn]] void RaiseOutOfMemory();
// A value this build cannot compute as the x87 unit does (no unit, and no table holds it): the
// show stops with a report rather than go on with a value rounded some other way.
[[noreturn]] void RaiseNoExactValue(const std::string& what);
// The report for missing memory found where no raise site is known (the address is 0).
RuntimeError OutOfMemoryError();

// "Exception <class> in Modul <module> bei <offset>.\n<message><.>"
std::string ErrorReportText(const RuntimeError& error);
