// The outputs' system half (output_posix.cpp, output_win32.cpp). Internal to files/.
#pragma once

#include <string>

class Output;

namespace files {

// A name other than "-" and "": decides how it is written (temporary or stream) and opens it.
bool OpenNamedOutput(Output& out, const std::string& name, std::string& error);
// Standard output about to be written as binary.
void PrepareStandardOutput();
// A new file made exclusively (never through a link), with `mode` where the system has modes:
// its descriptor, or -1 with errno.
int CreateExclusive(const std::string& path, unsigned mode);
// A device, a pipe or what a descriptor name holds, opened for writing: its descriptor, or -1
// with errno.
int OpenForWriting(const std::string& path);
// Puts `temporary` in the place of `target`; false with the reason.
bool PutInPlace(const std::string& temporary, const std::string& target, std::string& why);

}  // namespace files
