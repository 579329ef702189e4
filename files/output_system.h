// The outputs' system half (output_posix.cpp, output_win32.cpp). Internal to files/.
#pragma once

#include <string>

class Output;

namespace files {

// A name other than "-" and "": decides how it is written (temporary or stream) and opens it.
bool OpenNamedOutput(Output& out, const std::string& name, std::string& error);
// Standard output about to be written as binary.
void PrepareStandardOutput();
// A temporary's path as the table of temporaries keeps it: its name in its folder where the
// folder is held open, else the path.
std::string NameInFolder(const std::string& path);
// A new file made exclusively (never through a link) at `path`, in the folder open as `folder`
// (-1: by path alone), with `mode` where the system has modes: its descriptor, or -1 with errno.
int CreateExclusive(int folder, const std::string& path, unsigned mode);
// A device, a pipe or what a descriptor name holds, opened for writing: its descriptor, or -1
// with errno.
int OpenForWriting(const std::string& path);
// Puts `temporary` in the place of `target`, both in the folder open as `folder`; false with the
// reason, also when the folder is no longer where `target` names it.
bool PutInPlace(int folder, const std::string& temporary, const std::string& target,
                std::string& why);
// Removes `path` in the folder open as `folder`, and closes the folder when it is not -1.
void RemoveFile(int folder, const std::string& path);
void CloseFolder(int folder);
// Removes the temporaries of `target` that writers which no longer run left in its folder.
void RemoveDeadTemporaries(int folder, const std::string& target);

}  // namespace files
