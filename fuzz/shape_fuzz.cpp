// LoadShape on arbitrary bytes: the outcome is known from the size alone, and every slot ends
// up holding a point read from the file or a repeat of one.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"

namespace {
PointSet set;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::WriteInput(data, size);
  const size_t records = std::min<size_t>(size / 2, PointCapacity);
  const bool fails = size == 0 || (size % 2 != 0 && records < PointCapacity);
  try {
    LoadShape(set, path);
  } catch (const RuntimeError& error) {
    fuzz::Check(fails, "only empty or odd-sized short files fail");
    fuzz::Check(!std::strcmp(error.className, "EInOutError") &&
                    error.message == "Versuch hinter dem Dateiende zu lesen",
                "the end-of-file error");
    return 0;
  }
  fuzz::Check(!fails, "empty or odd-sized short files fail");
  for (int i = 0; i < PointCapacity; ++i) {
    const size_t from = static_cast<size_t>(i) % records;
    const ShapePoint& p = set[i];
    fuzz::Check(p.x == 128 - data[2 * from] && p.y == data[2 * from + 1] - 128,
                "slot holds its record, cyclically");
    fuzz::Check(p.z == (static_cast<size_t>(i) < records ? 30 : 31), "depth 30 read, 31 repeated");
  }
  return 0;
}
