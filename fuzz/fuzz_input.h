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

// Run-length pictures of a megabyte and more are legal and the reader allocates and zeroes them,
// which took nearly all of the fuzzing time; the bad-input table covers them, the fuzzers skip
// them. The header is read here the way the reader reads it.
inline bool CostlyPicture(const uint8_t* data, size_t size) {
  auto at = [&](size_t offset, int bytes) {
    uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | (offset + k < size ? data[offset + k] : 0);
    return v;
  };
  const bool core = at(14, 4) == 12;
  // Stored rows must all be in the file, so only run-length pictures are allocated unread.
  if (size < 2 || data[0] != 'B' || data[1] != 'M' || core || (at(30, 4) != 1 && at(30, 4) != 2))
    return false;
  const int64_t width = static_cast<int32_t>(at(18, 4));
  const int64_t height = static_cast<int32_t>(at(22, 4));
  const uint64_t bits = at(28, 2);
  if (width <= 0 || height == 0) return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const uint64_t cheapest = 1u << 20, largest = 256u << 20;  // beyond that: refused unallocated
  return rowBytes != 0 && rows > cheapest / rowBytes && rows <= largest / rowBytes;
}

// A property the reader must keep; breaking it is a finding like any sanitizer report.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "zelvane fuzz: broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
