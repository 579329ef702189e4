#include "shapes/shapes.h"

#include "platform/platform.h"
#include "runtime/errors.h"
#include "runtime/random.h"

namespace {

constexpr int EndOfFileCode = 100;

// Raising from here keeps the report's address inside the reader.
[[noreturn]] __attribute__((noinline)) void FailLoad(platform::File* file, int code) {
  if (file) platform::CloseFile(file);
  RaiseInOutError(code);
}

}  // namespace

void LoadShape(PointSet& set, const char* fileName) {
  // Read only: nothing is ever written, and a read-only installation must still load.
  platform::File* file = nullptr;
  if (const int code = platform::OpenFileForReading(fileName, file)) FailLoad(nullptr, code);

  // The set takes 4001 records; anything after them is never read.
  uint8_t bytes[PointCapacity * 2];
  size_t got = 0;
  if (const int code = platform::ReadFromFile(file, bytes, sizeof bytes, got)) FailLoad(file, code);

  int n = 0;
  for (; n < PointCapacity && 2 * static_cast<size_t>(n) + 1 < got; ++n) {
    set[n] = ShapePoint{128 - bytes[2 * n], bytes[2 * n + 1] - 128, 30};
  }
  // The reader always takes at least one record, and a record needs both of its bytes.
  if (n == 0 || (n < PointCapacity && got % 2 != 0)) FailLoad(file, EndOfFileCode);
  if (const int code = platform::CloseFile(file)) RaiseInOutError(code);

  for (int i = n; i < PointCapacity; ++i) {
    set[i] = set[i - n];
    set[i].z = 31;
  }
}

void FillRandomCloud(PointSet& set) {
  for (ShapePoint& p : set.points) {
    p.x = static_cast<int32_t>(RandomBelow(255)) - 128;
    p.y = static_cast<int32_t>(RandomBelow(255)) - 128;
    p.z = static_cast<int32_t>(RandomBelow(255)) - 128;
  }
}

void AdvanceFlight(PointSet& set) {
  for (ShapePoint& p : set.points) {
    p.z -= 1;
    if (p.z <= 0) p.z = 255;
  }
}
