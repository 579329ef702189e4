// CRC-32 as zlib and PNG have it (the polynomial 0xEDB88320, reflected, inverted before and
// after): the checksums `trace` prints.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const void* bytes, size_t size);
