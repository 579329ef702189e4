#include <io.h>
#include <process.h>

#include <cstring>

#include "files/system.h"

namespace files {

const char* const FolderSeparators = "/\\:";

uint64_t ProcessId() {
  return static_cast<uint64_t>(_getpid());
}

int RemoveTemporaryFile(const char* path, int descriptor) {
  // Windows deletes no file that is still open.
  if (descriptor >= 0) _close(descriptor);
  return _unlink(path) == 0;
}

void WriteErrorLine(const char* line) {
  _write(2, line, static_cast<unsigned>(std::strlen(line)));
}

long WriteSome(int descriptor, const void* bytes, size_t size) {
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _write(descriptor, bytes, chunk);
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
