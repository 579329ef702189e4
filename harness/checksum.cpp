#include "harness/checksum.h"

#ifdef ZELVANE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZELVANE_CRC_FOLD 1
#endif

namespace {

// The library's CRC-32, continued from `crc` (0 to start).
uint32_t LibraryCrc(uint32_t crc, const void* bytes, size_t size) {
#ifdef ZELVANE_LIBDEFLATE
  return libdeflate_crc32(crc, bytes, size);
#else
  return static_cast<uint32_t>(
      crc32_z(crc, static_cast<const Bytef*>(bytes), static_cast<z_size_t>(size)));
#endif
}

#ifdef ZELVANE_CRC_FOLD
// Carry-less multiplication folds 128 bytes a step in eight 128-bit lanes (AVX2 registers), then
// the lanes into one, then Barrett reduction to 32 bits: the folding method of Gopal et al.
// ("Fast CRC computation for generic polynomials using PCLMULQDQ", Intel, 2009), for the
// reflected polynomial. Each constant is x^n mod P, bit-reflected and shifted left by one.
#define ZELVANE_FOLD_TARGET __attribute__((target("avx2,pclmul,vpclmulqdq")))

ZELVANE_FOLD_TARGET inline __m128i Fold16(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

ZELVANE_FOLD_TARGET inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 128 bytes on: the lanes times x^1024, plus the next bytes.
ZELVANE_FOLD_TARGET inline __m256i Fold128(__m256i x, __m256i k, const uint8_t* p) {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11)),
      Load32(p));
}

// At least 128 bytes; returns the external CRC (as zlib has it) after the whole 16-byte blocks,
// and leaves the rest to the caller.
ZELVANE_FOLD_TARGET uint32_t FoldedCrc(uint32_t crc, const uint8_t*& at, size_t& size) {
  const __m256i k1024 = _mm256_set_epi64x(0x14a7fe880, 0x1e88ef372, 0x14a7fe880, 0x1e88ef372);
  const __m128i k128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k64 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);  // mu, P
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m256i x0 = Load32(at), x1 = Load32(at + 32), x2 = Load32(at + 64), x3 = Load32(at + 96);
  x0 = _mm256_xor_si256(x0, _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~crc))));
  at += 128;
  size -= 128;
  for (; size >= 128; at += 128, size -= 128) {
    x0 = Fold128(x0, k1024, at);
    x1 = Fold128(x1, k1024, at + 32);
    x2 = Fold128(x2, k1024, at + 64);
    x3 = Fold128(x3, k1024, at + 96);
  }
  // The eight lanes, in the order of the bytes, into one.
  __m128i a = _mm256_castsi256_si128(x0);
  const __m128i lanes[7] = {_mm256_extracti128_si256(x0, 1), _mm256_castsi256_si128(x1),
                            _mm256_extracti128_si256(x1, 1), _mm256_castsi256_si128(x2),
                            _mm256_extracti128_si256(x2, 1), _mm256_castsi256_si128(x3),
                            _mm256_extracti128_si256(x3, 1)};
  for (const __m128i& lane : lanes) a = _mm_xor_si128(Fold16(a, k128), lane);
  for (; size >= 16; at += 16, size -= 16)
    a = _mm_xor_si128(Fold16(a, k128), _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  // 128 bits to 64 (with 32 zero bits appended), to 32, then Barrett's reduction.
  a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(k128, a, 0x01));
  a = _mm_xor_si128(_mm_srli_si128(a, 4), _mm_clmulepi64_si128(_mm_and_si128(a, low32), k64, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10), low32);
  a = _mm_xor_si128(a, _mm_clmulepi64_si128(t, barrett, 0x00));
  return ~static_cast<uint32_t>(_mm_extract_epi32(a, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
                          __builtin_cpu_supports("vpclmulqdq");
  return can;
}
#endif

}  // namespace

uint32_t Crc32(const void* bytes, size_t size) {
#ifdef ZELVANE_CRC_FOLD
  if (size >= 256 && CanFold()) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    const uint32_t crc = FoldedCrc(0, at, size);
    return LibraryCrc(crc, at, size);
  }
#endif
  return LibraryCrc(0, bytes, size);
}
