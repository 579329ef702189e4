#include "runtime/errors.h"

#include <cstdio>

#include "platform/platform.h"

std::string InOutErrorText(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 4:
      return "Zu viele geöffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

namespace {

// The raise helpers are never inlined, so their return address follows the raise site in the
// caller. It may be the first byte of the next function: nothing follows a call that never
// returns (on ARM64, s390x and RISC-V not even padding). The byte before it is in the call
// itself, so the report names the raising function on every CPU.
const void* CallSite(const void* returnAddress) {
  return static_cast<const char*>(returnAddress) - 1;
}

}  // namespace

[[noreturn]] __attribute__((noinline)) void RaiseInOutError(int code) {
  throw RuntimeError{"EInOutError", InOutErrorText(code), CallSite(__builtin_return_address(0)),
                     ErrorKind::InOut, code};
}

[[noreturn]] __attribute__((noinline)) void RaiseFileOpenError(const char* fileName) {
  throw RuntimeError{"EFOpenError",
                     std::string("Datei ") + fileName + " kann nicht geöffnet werden",
                     CallSite(__builtin_return_address(0)), ErrorKind::FileOpen, 0};
}

[[noreturn]] __attribute__((noinline)) void RaiseReadError() {
  throw RuntimeError{"EReadError", "Stream-Read-Fehler", CallSite(__builtin_return_address(0)),
                     ErrorKind::Read, 0};
}

[[noreturn]] __attribute__((noinline)) void RaiseNoExactValue(const std::string& what) {
  throw RuntimeError{"ENoExactValue", "This build has no exact " + what,
                     CallSite(__builtin_return_address(0)), ErrorKind::NoExactValue, 0};
}

RuntimeError OutOfMemoryError() {
  return RuntimeError{"EOutOfMemory", "Zu wenig Arbeitsspeicher", nullptr, ErrorKind::OutOfMemory,
                      0};
}

[[noreturn]] __attribute__((noinline)) void RaiseOutOfMemory() {
  RuntimeError error = OutOfMemoryError();
  error.address = CallSite(__builtin_return_address(0));
  throw error;
}

std::string ErrorReportText(const RuntimeError& error) {
  char module[260] = "";
  uintptr_t offset = 0;
  platform::LocateAddress(error.address, module, sizeof module, offset);
  char address[32];
  std::snprintf(address, sizeof address, "%08lX", static_cast<unsigned long>(offset & 0xFFFFFFFFu));
  std::string text = std::string("Exception ") + error.className + " in Modul " + module + " bei " +
                     address + ".\n" + error.message;
  if (!error.message.empty() && error.message.back() != '.') text += '.';
  return text;
}
