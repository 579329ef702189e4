// LoadBitmapFile on arbitrary bytes: it either loads a sheet whose pixels match its size, or
// raises one of the runtime's read or memory errors.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "image/surface.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::CostlyPicture(data, size)) return -1;  // not added to the corpus
  const char* path = fuzz::WriteInput(data, size);
  Surface sheet;
  try {
    LoadBitmapFile(sheet, path);
  } catch (const RuntimeError& error) {
    fuzz::Check(!std::strcmp(error.className, "EReadError") ||
                    !std::strcmp(error.className, "EOutOfMemory"),
                "only read and memory errors for a file that opens");
    return 0;
  }
  fuzz::Check(size >= 2, "a file shorter than two bytes raises");
  if (data[0] != 'B' || data[1] != 'M') {
    fuzz::Check(sheet.bitsPerPixel == 0 && sheet.pixels.empty(), "not a BMP loads nothing");
    return 0;
  }
  fuzz::Check(sheet.width >= 0 && sheet.height >= 0, "no negative size");
  if (sheet.width > 0 && sheet.height > 0) {
    fuzz::Check(sheet.rowBytes == PaddedRowBytes(static_cast<uint64_t>(sheet.width),
                                                 static_cast<uint64_t>(sheet.bitsPerPixel)),
                "rows padded to four bytes");
    fuzz::Check(sheet.pixels.size() == sheet.rowBytes * static_cast<size_t>(sheet.height),
                "pixels for every row");
  }
  // What the show reads, and the far corner; ASan sees any read outside the pixels.
  uint32_t sum = 0;
  for (int row = -1; row <= 32; ++row)
    for (int column = -1; column <= 16; ++column) sum += ReadPixel(sheet, row, column);
  if (sheet.width > 0 && sheet.height > 0)
    sum += ReadPixel(sheet, sheet.height - 1, sheet.width - 1);
  const int bits = sheet.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8) fuzz::Check(sum == 0, "other depths read as 0");
  return 0;
}
