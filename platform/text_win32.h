// Our texts are UTF-8 (the sources, the show's report, file names the kit was given); Windows'
// wide functions take UTF-16 and its ANSI ones the system's code page.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace platform {

std::wstring Utf16(const std::string& utf8);  // a bad sequence becomes U+FFFD
std::string Utf8(const std::wstring& utf16);
std::string Ansi(const std::string& utf8);  // what the code page lacks becomes '?'

// MessageBoxW with UTF-8 texts; its answer (IDOK, IDYES, ...).
int TextBox(HWND owner, const std::string& text, const std::string& title, UINT flags);

}  // namespace platform
