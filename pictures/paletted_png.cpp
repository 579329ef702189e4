// PNG pictures of at most 256 colours (colour type 3): a third of the bytes of the RGB encoding to
// deflate. Deflated by libdeflate at its fastest level (1.45 times as fast as zlib's fastest on
// the show's frames, 6% fewer bytes), which deflates a whole buffer at once: the filtered rows
// are gathered whole, in buffers kept for the next picture (pictures/deflate_buffers.h). A picture
// of more than WholeBytes of rows (the window enlarged more than four times) is deflated by zlib a
// band of rows at a time instead, so that no picture needs more memory than that. Every build makes
// the same bytes: the same libdeflate and zlib everywhere (the Windows build compiles Debian's
// libdeflate source of the version the Linux build links).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/output.h"
#include "pictures/deflate_buffers.h"
#include "pictures/pictures.h"

namespace {

constexpr size_t WholeBytes = size_t{16} << 20;

void Put32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// The deflated bytes go out as IDAT chunks of this size, and the rest at the end.
constexpr size_t IdatSize = size_t{1} << 18;

// The file's bytes gathered in memory and written in a few large writes: a frame's picture is
// usually one.
class ChunkWriter {
 public:
  // Room for the chunks before the first IDAT, one IDAT and the end, so it never grows.
  explicit ChunkWriter(Output& out) : out_(out) { bytes_.reserve(IdatSize + 1024); }
  // Opens a chunk of `type`; its data goes to Data()/Extend(), then Close() finishes it.
  void Open(const char* type) {
    start_ = bytes_.size();
    bytes_.resize(start_ + 8);
    std::memcpy(bytes_.data() + start_ + 4, type, 4);
  }
  uint8_t* Extend(size_t size) {
    bytes_.resize(bytes_.size() + size);
    return bytes_.data() + bytes_.size() - size;
  }
  // Drops `size` bytes of the end of the chunk's data (an unused reserve).
  void Shrink(size_t size) { bytes_.resize(bytes_.size() - size); }
  // Length and CRC of type and data; `more` bytes of data follow what is gathered, written on
  // their own (the length and CRC count them).
  void Close(const uint8_t* more = nullptr, size_t moreSize = 0) {
    const size_t size = bytes_.size() - start_ - 8;
    Put32(bytes_.data() + start_, static_cast<uint32_t>(size + moreSize));
    const uint32_t crc = libdeflate_crc32(0, bytes_.data() + start_ + 4, size + 4);
    if (more) {
      tail_ = libdeflate_crc32(crc, more, moreSize);
    } else {
      Put32(Extend(4), crc);
    }
  }
  // The CRC of a chunk closed with bytes of its own, after them.
  void Finish() { Put32(Extend(4), tail_); }
  void Chunk(const char* type, const uint8_t* data, size_t size) {
    Open(type);
    if (size) std::memcpy(Extend(size), data, size);
    Close();
  }
  // Writes what is gathered.
  bool Flush(std::string& error) {
    const bool written = bytes_.empty() || out_.Write(bytes_.data(), bytes_.size(), error);
    bytes_.clear();
    return written;
  }

 private:
  Output& out_;
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
  uint32_t tail_ = 0;
};

struct Deflater {
  z_stream stream{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

// The signature, the header and the palette.
void StartFile(ChunkWriter& file, const PalettedPicture& picture) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 8 bits, paletted, deflate, PNG's filters, not interlaced.
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 3, 0, 0, 0};
  Put32(header, static_cast<uint32_t>(picture.width));
  Put32(header + 4, static_cast<uint32_t>(picture.height));
  std::memcpy(file.Extend(sizeof Signature), Signature, sizeof Signature);
  file.Chunk("IHDR", header, sizeof header);
  file.Chunk("PLTE", picture.palette, static_cast<size_t>(picture.colours) * 3);
}

// The whole picture deflated at once, by libdeflate, and written in three writes: what comes
// before the deflated rows, the rows, and what comes after.
bool WriteWhole(Output& out, const PalettedPicture& picture, std::string& error) {
  const PooledDeflate encoder;
  // Rows go in with their filter byte: none, or "up" (all zeros, which deflate takes at once)
  // for a row that repeats the one above, as an enlarged picture's rows do.
  const size_t rowBytes = static_cast<size_t>(picture.width) + 1;
  const size_t size = rowBytes * static_cast<size_t>(picture.height);
  std::vector<uint8_t>& rows = encoder->rows;
  if (rows.size() < size) rows.resize(size);
  const uint8_t* above = nullptr;
  for (int r = 0; r < picture.height; ++r) {
    uint8_t* row = rows.data() + rowBytes * static_cast<size_t>(r);
    picture.row(r, row + 1);
    if (above && std::memcmp(row + 1, above + 1, rowBytes - 1) == 0) {
      std::memset(row, 0, rowBytes);
      row[0] = 2;
    } else {
      row[0] = 0;
      above = row;
    }
  }
  const size_t bound = libdeflate_zlib_compress_bound(encoder->compressor, size);
  if (encoder->packedSize < bound) {
    encoder->packed.reset();
    encoder->packed = std::make_unique_for_overwrite<uint8_t[]>(bound);
    encoder->packedSize = bound;
  }
  const uint8_t* packed = encoder->packed.get();
  const size_t packedSize = libdeflate_zlib_compress(encoder->compressor, rows.data(), size,
                                                     encoder->packed.get(), bound);
  if (packedSize == 0) throw std::bad_alloc();
  ChunkWriter file(out);
  StartFile(file, picture);
  file.Open("IDAT");
  file.Close(packed, packedSize);
  if (!file.Flush(error) || !out.Write(packed, packedSize, error)) return false;
  file.Finish();
  file.Chunk("IEND", nullptr, 0);
  return file.Flush(error);
}

// The picture deflated a band of rows at a time, by zlib.
bool WriteBanded(Output& out, const PalettedPicture& picture, std::string& error) {
  ChunkWriter file(out);
  StartFile(file, picture);
  Deflater deflater;
  if (deflateInit(&deflater.stream, 1) != Z_OK) throw std::bad_alloc();
  deflater.open = true;
  z_stream& z = deflater.stream;
  const size_t rowBytes = static_cast<size_t>(picture.width) + 1;
  // Rows go in with their filter byte: none, or "up" (all zeros, which deflate takes at once)
  // for a row that repeats the one above, as an enlarged picture's rows do. They are gathered
  // into bands of about 64 KiB for deflate, which takes a large piece faster than many small
  // ones and makes the same bytes.
  const int bandRows = static_cast<int>(std::max<size_t>(1, (size_t{1} << 16) / rowBytes));
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(bandRows)), above(rowBytes);
  auto openIdat = [&] {
    file.Open("IDAT");
    z.next_out = file.Extend(IdatSize);
    z.avail_out = static_cast<uInt>(IdatSize);
  };
  auto drain = [&] {
    if (z.avail_out > 0) return true;
    file.Close();
    if (!file.Flush(error)) return false;
    openIdat();
    return true;
  };
  openIdat();
  bool first = true;
  for (int r = 0; r < picture.height;) {
    const int rows = std::min(bandRows, picture.height - r);
    for (int i = 0; i < rows; ++i, ++r) {
      uint8_t* row = band.data() + rowBytes * static_cast<size_t>(i);
      picture.row(r, row + 1);
      const bool repeat = !first && std::memcmp(row + 1, above.data() + 1, rowBytes - 1) == 0;
      if (repeat) {
        std::memset(row, 0, rowBytes);
        row[0] = 2;
      } else {
        row[0] = 0;
        std::memcpy(above.data(), row, rowBytes);
      }
      first = false;
    }
    z.next_in = band.data();
    z.avail_in = static_cast<uInt>(rowBytes * static_cast<size_t>(rows));
    while (z.avail_in > 0) {
      if (!drain()) return false;
      deflate(&z, Z_NO_FLUSH);
    }
  }
  for (;;) {
    if (!drain()) return false;
    if (deflate(&z, Z_FINISH) == Z_STREAM_END) break;
  }
  file.Shrink(z.avail_out);
  file.Close();
  file.Chunk("IEND", nullptr, 0);
  if (!file.Flush(error)) return false;
  return true;
}

}  // namespace

bool WritePalettedPng(const std::string& path, const PalettedPicture& picture, std::string& error) {
  Output out;
  if (!out.Open(path, error)) return false;
  const size_t rows = (static_cast<size_t>(picture.width) + 1) * picture.height;
  return (rows <= WholeBytes ? WriteWhole(out, picture, error)
                             : WriteBanded(out, picture, error)) &&
         out.Commit(error);
}
