#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/system.h"

namespace files {

const char* const FolderSeparators = "/";

uint64_t ProcessId() {
  return static_cast<uint64_t>(getpid());
}

namespace {

// A process's start time in clock ticks since boot (/proc/PID/stat's 22nd field); 0 when the
// process does not exist, -1 (as all ones) where /proc does not tell.
uint64_t StartOf(const std::string& process) {
  std::FILE* stat = std::fopen(("/proc/" + process + "/stat").c_str(), "re");
  if (!stat) return errno == ENOENT && access("/proc/self/stat", R_OK) == 0 ? 0 : UINT64_MAX;
  char line[1024];
  const size_t got = std::fread(line, 1, sizeof line - 1, stat);
  std::fclose(stat);
  line[got] = '\0';
  // After the command's name in parentheses, which may hold anything: the state is field 3.
  const char* at = std::strrchr(line, ')');
  if (!at) return UINT64_MAX;
  unsigned long long start = 0;
  int field = 2;
  for (const char* p = at + 1; *p; ++p) {
    if (*p != ' ') continue;
    if (++field == 22) {
      start = std::strtoull(p + 1, nullptr, 10);
      break;
    }
  }
  return field == 22 ? start : UINT64_MAX;
}

}  // namespace

uint64_t ProcessStart() {
  static const uint64_t start = [] {
    const uint64_t own = StartOf("self");
    return own == UINT64_MAX ? 0 : own;
  }();
  return start;
}

bool ProcessRuns(uint64_t process, uint64_t start) {
  if (process == 0 || process > 0x7FFFFFFF) return true;
  const uint64_t actual = StartOf(std::to_string(process));
  if (actual != UINT64_MAX) return actual != 0 && actual == start;
  // No /proc: only a process that is gone for certain counts as dead.
  return kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

int RemoveTemporaryFile(int folder, const char* name, int) {
  if (folder < 0) return unlink(name) == 0;
  const char* slash = std::strrchr(name, '/');
  return unlinkat(folder, slash ? slash + 1 : name, 0) == 0;
}

void WriteErrorLine(const char* line) {
  const ssize_t ignored = write(2, line, std::strlen(line));
  (void)ignored;
}

long WriteSome(int descriptor, const void* bytes, size_t size) {
  return static_cast<long>(write(descriptor, bytes, size));
}

bool Seek(int descriptor, int64_t offset, bool fromEnd) {
  return lseek(descriptor, static_cast<off_t>(offset), fromEnd ? SEEK_END : SEEK_SET) >= 0;
}

bool CloseDescriptor(int descriptor) {
  return close(descriptor) == 0;
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace files
