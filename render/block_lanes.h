// What the block path's lanes share (render/fast_blocks*.cpp): the quotient table, a block's
// turned points, and the one-by-one settling of points whose sums lie next to a whole number.
#pragma once

#include <cstdint>

#include "platform/simd.h"

struct FrameSetup;
struct Surface;

// |sx| for every depth w = 0 ... 255 and |u| = 0 ... 255, the quick projection's own values;
// depth 0 stands for "at or behind the eye" and gives a magnitude no clip lets through.
struct QuotientTable {
  uint16_t q[256][256];
  QuotientTable();
};
const QuotientTable& Quotients();

// The grid the turns round their sums to: adding 1.5 * 2^32 to a sum below 2048 in magnitude
// leaves, in the low word of the double, floor of the sum rounded to a multiple of 2^-20 in the
// top 12 bits and its grid fraction in the 20 below.
constexpr double TurnGrid = 0x1.8p32;

// Up to BlockPoints points turned a lane-full at a time, their quotients looked up, placed a
// lane-full at a time and written one by one.
constexpr int BlockPoints = 64;
struct TurnedBlock {
  // Per point: the table entries w * 256 + |u| and w * 256 + |v|, w (0 when at or behind the
  // eye), and the signs of u and v as word pairs of 0 or -1.
  alignas(32) int32_t entryU[BlockPoints], entryV[BlockPoints];
  alignas(32) int32_t depth[BlockPoints];
  alignas(32) int16_t signs[2 * BlockPoints];
  // |sx| and |sy| as word pairs.
  alignas(32) uint16_t quotients[2 * BlockPoints];
  // Where each point goes: its pixel, or the spare byte when clipped.
  alignas(32) uint8_t* target[BlockPoints];
  uint8_t spare;
};

// The quotients of a block's points, one by one (faster here than AVX2's gathers).
inline void LookUpQuotients(TurnedBlock& block, int count) {
  const uint16_t* const q = &Quotients().q[0][0];
  for (int k = 0; k < count; ++k) {
    block.quotients[2 * k] = q[block.entryU[k]];
    block.quotients[2 * k + 1] = q[block.entryV[k]];
  }
}

// Point `first + j` of a block as the point-by-point path turns it, for a lane whose sums lie
// next to a whole number; sets `outside` when it leaves the quotient table.
void SettleNear(const FrameSetup& f, int first, int j, TurnedBlock& out, bool& outside);

// The x86 lanes, in files of their own: SSE2 where the build has it, or (32-bit x86 builds for
// CPUs without it) compiled for it and called when the CPU has it; AVX2 on 64-bit x86 with
// GCC or Clang, called when the CPU has it. MinGW's GCC does not align its stack for 32-byte
// registers, so Windows builds stop at SSE2.
#if ZELVANE_SSE2 || ZELVANE_SSE2_AT_RUN_TIME
#define ZELVANE_SSE2_LANES 1
int ProjectBlocksSse2(Surface& surface, const FrameSetup& f, int end);
int TurnFourSse2(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                 int32_t v[4]);
#endif
#if ZELVANE_AVX2_AT_RUN_TIME
#define ZELVANE_AVX2_LANES 1
int ProjectBlocksAvx2(Surface& surface, const FrameSetup& f, int end);
int TurnFourAvx2(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                 int32_t v[4]);
#endif
