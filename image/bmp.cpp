// Windows BMP reading for the tile sheet. Files come from anywhere, so every size, offset and run
// is checked against the buffers before it is used.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/surface.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace {

// Pixels a sheet may hold. Beyond this the runtime reports missing memory instead of trying.
constexpr uint64_t MaxSheetBytes = 256u << 20;

uint32_t Le16(const uint8_t* p) {
  return p[0] | p[1] << 8;
}
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct OpenFile {
  platform::File* file = nullptr;
  ~OpenFile() {
    if (file) platform::CloseFile(file);
  }
};

void ReadExactly(platform::File* file, uint8_t* buffer, size_t count) {
  size_t got = 0;
  if (platform::ReadFromFile(file, buffer, count, got) != 0 || got != count) RaiseReadError();
}

// Run-length data, rows in file order from the bottom of the picture; runs and deltas that leave
// the picture are clipped, and the data may end anywhere.
void DecodeRunLengths(Surface& sheet, const std::vector<uint8_t>& data, bool fourBit,
                      bool topDown) {
  const int64_t width = sheet.width, height = sheet.height;
  int64_t x = 0, y = 0;
  auto put = [&](int64_t column, uint32_t value) {
    if (column < width && y < height)
      WritePixel(sheet, static_cast<int>(topDown ? y : height - 1 - y), static_cast<int>(column),
                 value);
  };
  size_t at = 0;
  const size_t size = data.size();
  while (at + 1 < size && y < height) {
    const uint32_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      const int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, width - x));
      for (int64_t k = 0; k < n; ++k)
        put(x + k, fourBit ? (k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      x += count;
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 1 >= size) break;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {
      const size_t bytes = fourBit ? (value + 1) / 2 : value;
      const size_t available = std::min(bytes, size - at);
      for (uint32_t k = 0; k < value; ++k) {
        const size_t byte = fourBit ? k / 2 : k;
        if (byte >= available || x + k >= width) break;
        const uint32_t b = data[at + byte];
        put(x + k, fourBit ? (k % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      x += value;
      at += bytes + (bytes & 1);
    }
  }
}

}  // namespace

void LoadBitmapFile(Surface& sheet, const char* fileName) {
  OpenFile open;
  if (platform::OpenFileForReading(fileName, open.file) != 0) RaiseFileOpenError(fileName);
  platform::File* file = open.file;

  uint8_t header[1078] = {};
  ReadExactly(file, header, 2);
  if (header[0] != 'B' || header[1] != 'M') return;
  size_t got = 0;
  if (platform::ReadFromFile(file, header + 2, sizeof header - 2, got) != 0) RaiseReadError();

  const uint32_t dataOffset = Le32(header + 10);
  const uint32_t infoSize = Le32(header + 14);
  int64_t width, height;
  uint32_t bitsPerPixel, compression;
  const uint8_t* palette;
  int entryBytes;
  if (infoSize == 12) {
    width = Le16(header + 18);
    height = Le16(header + 20);
    bitsPerPixel = Le16(header + 24);
    compression = 0;
    palette = header + 26;
    entryBytes = 3;
  } else {
    width = static_cast<int32_t>(Le32(header + 18));
    height = static_cast<int32_t>(Le32(header + 22));
    bitsPerPixel = Le16(header + 28);
    compression = Le32(header + 30);
    palette = header + 54;
    entryBytes = 4;
  }

  // A negative height is a picture stored top-down; a picture without width holds no pixels.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height == 0) width = height = 0;

  // Width below 2^31 and depth below 2^16 keep the row length far from overflow; the whole
  // picture's size is only formed once it is known to be sane.
  const uint64_t rowBytes = PaddedRowBytes(static_cast<uint64_t>(width), bitsPerPixel);
  // A surface holds at most 2^31 - 1 rows: the one taller picture a header can declare (2^31
  // rows, top-down) is too big even when its rows take no bytes.
  const bool huge = height > INT32_MAX ||
                    (rowBytes != 0 && static_cast<uint64_t>(height) > MaxSheetBytes / rowBytes);
  const uint64_t imageBytes = huge ? UINT64_MAX : rowBytes * static_cast<uint64_t>(height);

  uint64_t fileSize = 0;
  if (platform::FileSize(file, fileSize) != 0) RaiseReadError();
  const uint64_t available = fileSize > dataOffset ? fileSize - dataOffset : 0;
  const bool runLengths = compression == 1 || compression == 2;
  // Rows stored as they are must all be there; found short before any memory is spent on them.
  // Counted in rows, so a picture too big for memory whose rows are all there is not short.
  const bool rowsShort = rowBytes != 0 && available / rowBytes < static_cast<uint64_t>(height);
  if (!runLengths && rowsShort) RaiseReadError();
  if (huge) RaiseOutOfMemory();

  SizeSurface(sheet, static_cast<int>(width), static_cast<int>(height),
              static_cast<int>(bitsPerPixel));
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = palette + i * entryBytes;
    SetPaletteEntry(sheet, i, e[2], e[1], e[0]);
  }
  if (imageBytes == 0 && !runLengths) return;
  if (platform::SeekFile(file, dataOffset) != 0) RaiseReadError();

  if (runLengths) {
    if (available > MaxSheetBytes) RaiseOutOfMemory();
    std::vector<uint8_t> data(static_cast<size_t>(available));
    ReadExactly(file, data.data(), data.size());
    DecodeRunLengths(sheet, data, compression == 2, topDown);
    return;
  }
  for (int64_t k = 0; k < height; ++k) {
    const int row = static_cast<int>(topDown ? k : height - 1 - k);
    ReadExactly(file, SurfaceRow(sheet, row), sheet.rowBytes);
  }
}
