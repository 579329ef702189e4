// The readers take file names and go through the platform's own file calls, so each fuzz input
// is written to a real file first: the same open, size, seek and read path the show uses.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// One file per process, in memory when the system has a tmpfs at /dev/shm.
inline const char* InputPath() {
  static const std::string path = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(base) + "/zelvane-fuzz-" + std::to_string(getpid());
    std::atexit([] { unlink(InputPath()); });
    return name;
  }();
  return path.c_str();
}

inline const char* WriteInput(const uint8_t* data, size_t size) {
  const int descriptor = open(InputPath(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(descriptor, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(descriptor);
  return InputPath();
}

// A property the reader must keep; breaking it is a finding like any sanitizer report.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "zelvane fuzz: broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
