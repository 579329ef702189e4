// trace's CRC-32 gives zlib's values: every length around the fast path's block sizes, at every
// alignment, and a whole image.
#include "harness/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t ZlibCrc(const uint8_t* bytes, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

}  // namespace

TEST(Checksum, SameValuesAsZlib) {
  std::vector<uint8_t> bytes(307200 + 64);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  for (size_t n : {511, 512, 513, 1023, 1024, 1025, 4095, 4096, 65537, 307200}) sizes.push_back(n);
  for (size_t size : sizes)
    for (size_t offset = 0; offset<64; offset += size> 300 ? 13 : 1)
      ASSERT_EQ(Crc32(bytes.data() + offset, size), ZlibCrc(bytes.data() + offset, size))
          << size << " bytes at offset " << offset;
  // The check value every CRC-32 table gives, and the zeros of a black image.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  const std::vector<uint8_t> zeros(640 * 480, 0);
  EXPECT_EQ(Crc32(zeros.data(), zeros.size()), ZlibCrc(zeros.data(), zeros.size()));
}
