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

// The raise helpers are never inlined, so their return address is the raise site in the caller.
[[noreturn]] __attribute__((noinline)) void RaiseInOutError(int code) {
  throw RuntimeError{"EInOutError", InOutErrorText(code), __builtin_return_address(0)};
}

[[noreturn]] __attribute__((noinline)) void RaiseFileOpenError(const char* fileName) {
  throw RuntimeError{"EFOpenError",
                     std::string("Datei ") + fileName + " kann nicht geöffnet werden",
                     __builtin_return_address(0)};
}

[[noreturn]] __attribute__((noinline)) void RaiseReadError() {
  throw RuntimeError{"EReadError", "Stream-Read-Fehler", __builtin_return_address(0)};
}

RuntimeError OutOfMemoryError() {
  return RuntimeError{"EOutOfMemory", "Zu wenig Arbeitsspeicher", nullptr};
}

[[noreturn]] __attribute__((noinline)) void RaiseOutOfMemory() {
  RuntimeError error = OutOfMemoryError();
  error.address = __builtin_return_address(0);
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
