/*
 * Opens first and checks afterwards: fstat asks the descriptor already held, so the file checked
 * is the file read, even if the name changes meanwhile. The stream returned is the caller's to
 * close.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/input.h"
#include "platform/links.h"

std::FILE* OpenRegularInput(const std::string& path, std::string& error) {
  // Non-blocking, so that a named pipe cannot stall the open.
  std::string refused;
  const int descriptor =
      platform::OpenFollowingLinks(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, refused);
  if (descriptor < 0) {
    error = "cannot read '" + path +
            "': " + (refused.empty() ? std::strerror(errno) : platform::RefusedLinkReason(refused));
    return nullptr;
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    error = "cannot read '" + path +
            "': " + (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    return nullptr;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, "rb");
  // fdopen takes the descriptor over only when it succeeds, so here it is still ours to close,
  // after errno has been read.
  if (!file) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    close(descriptor);
  }
  return file;
}
