#include <io.h>
#include <process.h>

#include <cstring>

#include "files/system.h"

namespace files {

const char* const FolderSeparators = "/\\:";

uint64_t ProcessId() {
  return static_cast<uint64_t>(_getpid());
}

// Temporaries of dead writers are not looked for on Windows: the names carry no start time.
uint64_t ProcessStart() {
  return 0;
}

bool ProcessRuns(uint64_t, uint64_t) {
  return true;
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
