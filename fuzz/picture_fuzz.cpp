// ReadPicture, the reader `shape from-image` uses, on arbitrary bytes of one format (PNG or BMP,
// ZELVANE_FUZZ_PNG choosing): it either refuses the file with a reason, or gives every pixel of a
// picture within the pixel budget; no decoder inflates or allocates past what the declared size
// needs (the run's memory limit catches one that does).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pictures/pictures.h"

namespace {

// Small enough that each input runs in milliseconds, large enough for every decoder path.
constexpr uint64_t Budget = uint64_t{1} << 20;

bool OfTheFormat(const uint8_t* data, size_t size) {
#ifdef ZELVANE_FUZZ_PNG
  return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
#else
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!OfTheFormat(data, size)) return -1;  // the other target's; not added to the corpus
  const char* path = fuzz::WriteInput(data, size);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPicture(path, rgb, width, height, error, Budget)) {
    fuzz::Check(!error.empty() && error.find('\n') == std::string::npos, "one line of reason");
    return 0;
  }
  fuzz::Check(width > 0 && height > 0, "a picture has pixels");
  fuzz::Check(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= Budget,
              "within the pixel budget");
  fuzz::Check(rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3,
              "three bytes for every pixel");
  return 0;
}
