#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstring>

#include "files/system.h"

namespace files {

const char* const FolderSeparators = "/\\:";

uint64_t ProcessId() {
  return static_cast<uint64_t>(_getpid());
}

namespace {

// When a process was made, in 100 ns steps since 1601; 0 where it cannot be read.
uint64_t CreationOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace

uint64_t ProcessStart() {
  static const uint64_t start = CreationOf(GetCurrentProcess());
  return start;
}

bool ProcessRuns(uint64_t process, uint64_t start) {
  if (process == 0 || process > 0xFFFFFFFFu) return true;
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // No such process; one we may not look at is left alone.
  if (!handle) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  const uint64_t actual = CreationOf(handle);
  CloseHandle(handle);
  if (ended) return false;
  // A number since taken by another process; a start of 0 cannot be told apart.
  return start == 0 || actual == 0 || actual == start;
}

int RemoveTemporaryFile(int, const char* name, int descriptor) {
  // Windows deletes no file that is still open.
  if (descriptor >= 0) _close(descriptor);
  return _unlink(name) == 0;
}

void WriteErrorLine(const char* line) {
  _write(2, line, static_cast<unsigned>(std::strlen(line)));
}

long WriteSome(int descriptor, const void* bytes, size_t size) {
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _write(descriptor, bytes, chunk);
}

bool Seek(int descriptor, int64_t offset, bool fromEnd) {
  return _lseeki64(descriptor, offset, fromEnd ? SEEK_END : SEEK_SET) >= 0;
}

bool CloseDescriptor(int descriptor) {
  return _close(descriptor) == 0;
}

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace files
