/*
 * Opens the file, then asks the open stream for its type and returns it only if regular.
 */
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/input.h"

std::FILE* OpenRegularInput(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct _stat64 info;
  // The type is looked at only when the query succeeded and filled info.
  if (_fstat64(_fileno(file), &info) != 0 || !(info.st_mode & _S_IFREG)) {
    std::fclose(file);
    error = "cannot read '" + path + "': it is not a regular file";
    return nullptr;
  }
  return file;
}
