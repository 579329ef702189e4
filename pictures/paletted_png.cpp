// PNG pictures of at most 256 colours (colour type 3), deflated by zlib a row at a time at its
// fastest level: a third of the bytes of the RGB encoding to deflate, and no whole enlarged
// picture in memory. Every build makes the same bytes (zlib's deflate is the same everywhere).
#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "files/output.h"
#include "pictures/pictures.h"

namespace {

void Put32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// One chunk: length, type, data, CRC of type and data.
bool WriteChunk(Output& out, const char* type, const uint8_t* data, size_t size,
                std::string& error) {
  uint8_t head[8], tail[4];
  Put32(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, head + 4, 4);
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  Put32(tail, static_cast<uint32_t>(crc));
  return out.Write(head, sizeof head, error) && (!size || out.Write(data, size, error)) &&
         out.Write(tail, sizeof tail, error);
}

struct Deflater {
  z_stream stream{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

}  // namespace

bool WritePalettedPng(const std::string& path, const PalettedPicture& picture, std::string& error) {
  Output out;
  if (!out.Open(path, error)) return false;
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 8 bits, paletted, deflate, PNG's filters, not interlaced.
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 3, 0, 0, 0};
  Put32(header, static_cast<uint32_t>(picture.width));
  Put32(header + 4, static_cast<uint32_t>(picture.height));
  if (!out.Write(Signature, sizeof Signature, error) ||
      !WriteChunk(out, "IHDR", header, sizeof header, error) ||
      !WriteChunk(out, "PLTE", picture.palette, static_cast<size_t>(picture.colours) * 3, error))
    return false;

  Deflater deflater;
  if (deflateInit(&deflater.stream, 1) != Z_OK) throw std::bad_alloc();
  deflater.open = true;
  z_stream& z = deflater.stream;
  const size_t rowBytes = static_cast<size_t>(picture.width) + 1;
  // Rows go in with their filter byte: none, or "up" (all zeros, which deflate takes at once)
  // for a row that repeats the one above, as an enlarged picture's rows do.
  std::vector<uint8_t> row(rowBytes), above(rowBytes), zeros(rowBytes, 0), data(1 << 18);
  zeros[0] = 2;
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  // The deflated bytes go out as IDAT chunks of the buffer's size, and the rest at the end.
  auto drain = [&] {
    if (z.avail_out > 0) return true;
    if (!WriteChunk(out, "IDAT", data.data(), data.size(), error)) return false;
    z.next_out = data.data();
    z.avail_out = static_cast<uInt>(data.size());
    return true;
  };
  for (int r = 0; r < picture.height; ++r) {
    row[0] = 0;
    picture.row(r, row.data() + 1);
    const bool repeat = r > 0 && std::memcmp(row.data() + 1, above.data() + 1, rowBytes - 1) == 0;
    z.next_in = repeat ? zeros.data() : row.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    while (z.avail_in > 0) {
      if (!drain()) return false;
      deflate(&z, Z_NO_FLUSH);
    }
    if (!repeat) row.swap(above);
  }
  for (;;) {
    if (!drain()) return false;
    if (deflate(&z, Z_FINISH) == Z_STREAM_END) break;
  }
  const size_t rest = data.size() - z.avail_out;
  if ((rest && !WriteChunk(out, "IDAT", data.data(), rest, error)) ||
      !WriteChunk(out, "IEND", nullptr, 0, error))
    return false;
  return out.Commit(error);
}
