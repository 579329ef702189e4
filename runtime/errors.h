// The runtime's exceptions with their German texts, and the text of its error report.
#pragma once

#include <cstdint>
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
// `site` is the caller's place in the source: WebAssembly code has no address that every engine
// can tell, so the browser builds report this place instead (RaiseSiteNumber).
// (std::source_location is not in the browser build's library.)
struct RaiseSite {
  const char* file;
  unsigned line;
  static RaiseSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};
[[noreturn]] void RaiseInOutError(int code, RaiseSite site = RaiseSite::Here());
[[noreturn]] void RaiseFileOpenError(const char* fileName, RaiseSite site = RaiseSite::Here());
[[noreturn]] void RaiseReadError(RaiseSite site = RaiseSite::Here());
[[noreturn]] void RaiseOutOfMemory(RaiseSite site = RaiseSite::Here());
// A value this build cannot compute as the x87 unit does (no unit, and no table holds it): the
// show stops with a report rather than go on with a value rounded some other way.
[[noreturn]] void RaiseNoExactValue(const std::string& what, RaiseSite site = RaiseSite::Here());
// A raise site's number as the browser builds report it: the CRC-32 of the source file's last two
// path parts ("shapes/shapes.cpp") in the upper 16 bits, the line in the lower 16.
uint32_t RaiseSiteNumber(const RaiseSite& site);
// The report for missing memory found where no raise site is known (the address is 0).
RuntimeError OutOfMemoryError();

// "Exception <class> in Modul <module> bei <offset>.\n<message><.>"
std::string ErrorReportText(const RuntimeError& error);
