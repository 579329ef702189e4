/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, asking Windows for the length before
 * filling a string of that size.
 */
#include "platform/text_win32.h"

namespace platform {

std::wstring Utf16(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The size passed leaves out the terminator, so the count does too: "é", two bytes, gives 1.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
  return out;
}

namespace {

std::string Narrow(UINT page, const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // CP_UTF8 requires both trailing nulls; the call fails with anything else there.
  const int narrow = WideCharToMultiByte(page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(page, 0, wide.data(), size, out.data(), narrow, nullptr, nullptr);
  return out;
}

}  // namespace

std::string Utf8(const std::wstring& utf16) {
  return Narrow(CP_UTF8, utf16);
}

std::string Ansi(const std::string& utf8) {
  return Narrow(CP_ACP, Utf16(utf8));
}

int TextBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
  // Both temporary strings live until MessageBoxW returns, so their pointers stay valid while the
  // box is open.
  return MessageBoxW(owner, Utf16(text).c_str(), Utf16(title).c_str(), flags);
}

}  // namespace platform
