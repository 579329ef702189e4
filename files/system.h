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
// When this process started, in the system's own count (0 where the system does not say).
uint64_t ProcessStart();
// Whether the process `process` that started at `start` still runs; true where the system
// cannot tell.
bool ProcessRuns(uint64_t process, uint64_t start);

// Removes the temporary `name` in the folder open as `folder` (-1: `name` is a path), closing
// `descriptor` first when it is not -1 and the system removes no open file. 1 when removed, else
// 0. Safe in a signal handler.
int RemoveTemporaryFile(int folder, const char* name, int descriptor);

// `line` on standard error, unbuffered. Safe in a signal handler.
void WriteErrorLine(const char* line);

// At most `size` bytes into `descriptor`: the count written, or -1 with errno.
long WriteSome(int descriptor, const void* bytes, size_t size);

// Moves the descriptor's file position to `offset` from the start, or with `fromEnd` from the
// end; false with errno.
bool Seek(int descriptor, int64_t offset, bool fromEnd);

// False with errno when closing reports an error (the last write may have failed).
bool CloseDescriptor(int descriptor);

bool IsTerminal(std::FILE* stream);

// The system's reason for an errno value.
std::string Reason(int error);

}  // namespace files
