#include "runtime/errors.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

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
// itself, so the report names the raising function on every CPU. On 32-bit ARM a return into
// Thumb code has its lowest bit set (the instruction set to go on in), which is no part of the
// address: ARM instructions lie on even addresses, so it is cleared first. WebAssembly has no
// return address but what an engine's stack text gives, which differs between engines (WebKit's
// has none), and the page's and the node kit's modules differ anyway: there the site's number.
[[maybe_unused]] const void* BeforeReturn(const void* returnAddress) {
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(returnAddress);
#if defined(__arm__)
  address &= ~std::uintptr_t{1};
#endif
  return reinterpret_cast<const void*>(address - 1);
}
#if defined(__EMSCRIPTEN__)
#define CALL_SITE(site) reinterpret_cast<const void*>(static_cast<uintptr_t>(RaiseSiteNumber(site)))
#else
#define CALL_SITE(site) (static_cast<void>(site), BeforeReturn(__builtin_return_address(0)))
#endif

}  // namespace

uint32_t RaiseSiteNumber(const RaiseSite& site) {
  const std::string_view path = site.file;
  size_t from = path.find_last_of("/\\");
  if (from != std::string_view::npos && from > 0) from = path.find_last_of("/\\", from - 1);
  const std::string_view tail = from == std::string_view::npos ? path : path.substr(from + 1);
  // CRC-32 (the trace's and PNG's polynomial), bit by bit: a few dozen bytes once a failure.
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : tail) {
    crc ^= static_cast<unsigned char>(c == '\\' ? '/' : c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  return (crc & 0xFFFF0000u) | (site.line & 0xFFFFu);
}

[[noreturn]] __attribute__((noinline)) void RaiseInOutError(int code, RaiseSite site) {
  throw RuntimeError{"EInOutError", InOutErrorText(code), CALL_SITE(site), ErrorKind::InOut, code};
}

[[noreturn]] __attribute__((noinline)) void RaiseFileOpenError(const char* fileName,
                                                               RaiseSite site) {
  throw RuntimeError{"EFOpenError",
                     std::string("Datei ") + fileName + " kann nicht geöffnet werden",
                     CALL_SITE(site), ErrorKind::FileOpen, 0};
}

[[noreturn]] __attribute__((noinline)) void RaiseReadError(RaiseSite site) {
  throw RuntimeError{"EReadError", "Stream-Read-Fehler", CALL_SITE(site), ErrorKind::Read, 0};
}

[[noreturn]] __attribute__((noinline)) void RaiseNoExactValue(const std::string& what,
                                                              RaiseSite site) {
  throw RuntimeError{"ENoExactValue", "This build has no exact " + what, CALL_SITE(site),
                     ErrorKind::NoExactValue, 0};
}

RuntimeError OutOfMemoryError() {
  return RuntimeError{"EOutOfMemory", "Zu wenig Arbeitsspeicher", nullptr, ErrorKind::OutOfMemory,
                      0};
}

[[noreturn]] __attribute__((noinline)) void RaiseOutOfMemory(RaiseSite site) {
  RuntimeError error = OutOfMemoryError();
  error.address = CALL_SITE(site);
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
