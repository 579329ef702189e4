// The encoder's system half (encoder_posix.cpp, encoder_win32.cpp). Internal to files/.
#pragma once

#include <string>

namespace files {

extern const char PathListSeparator;
extern const char* const ProgramSuffix;  // ".exe" on Windows
bool IsExecutable(const std::string& path);

}  // namespace files
