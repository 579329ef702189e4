#include <unistd.h>

#include <cstring>

#include "files/system.h"

namespace files {

const char* const FolderSeparators = "/";

uint64_t ProcessId() {
  return static_cast<uint64_t>(getpid());
}

int RemoveTemporaryFile(const char* path, int) {
  return unlink(path) == 0;
}

void WriteErrorLine(const char* line) {
  const ssize_t ignored = write(2, line, std::strlen(line));
  (void)ignored;
}

long WriteSome(int descriptor, const void* bytes, size_t size) {
  return static_cast<long>(write(descriptor, bytes, size));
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
