// The few system calls the file layer needs where Linux, macOS and Windows differ, each defined
// in system_posix.cpp or system_win32.cpp. Internal to files/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace files {

// The characters that end a folder's part of a path.
extern const char* const FolderSeparators;

uint64_t ProcessId();

// Removes the temporary at `path`, closing `descriptor` first when it is not -1 and the system
// removes no open file. 1 when removed, else 0. Safe in a signal handler.
int RemoveTemporaryFile(const char* path, int descriptor);

// `line` on standard error, unbuffered. Safe in a signal handler.
void WriteErrorLine(const char* line);

// At most `size` bytes into `descriptor`: the count written, or -1 with errno.
long WriteSome(int descriptor, const void* bytes, size_t size);

// False with errno when closing reports an error (the last write may have failed).
bool CloseDescriptor(int descriptor);

bool IsTerminal(std::FILE* stream);

// The system's reason for an errno value.
std::string Reason(int error);

}  // namespace files
