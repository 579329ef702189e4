// The block path's table, its plain C++ lanes and the choice of lanes; the x86 lanes are in
// fast_blocks_sse2.cpp and fast_blocks_avx2.cpp.
#include "render/fast_blocks.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "render/block_lanes.h"
#include "render/fast_projection.h"
#include "render/fast_turn.h"
#include "render/fpu_exact.h"
#include "render/screen.h"

// The plain lanes need doubles computed as doubles: not the x87 unit's extended registers.
#if FLT_EVAL_METHOD == 0
#define ZELVANE_PORTABLE_LANES 1
#endif

QuotientTable::QuotientTable() {
  const ProjectionTable& table = Projection();
  for (int a = 0; a < 256; ++a) q[0][a] = 0x7FFF;  // a word compare still says "past the edge"
  for (int w = 1; w < 256; ++w)
    for (int a = 0; a < 256; ++a) q[w][a] = static_cast<uint16_t>(FastProject(table, a, w));
}

const QuotientTable& Quotients() {
  static const QuotientTable table;
  return table;
}

void SettleNear(const FrameSetup& f, int first, int j, TurnedBlock& out, bool& outside) {
  const ShapePoint& a = f.a[first + j];
  const ShapePoint& b = f.b[first + j];
  const int32_t xb = Blend(a.x, b.x, f.g), yb = Blend(a.y, b.y, f.g), zb = Blend(a.z, b.z, f.g);
  const int32_t depth = zb <= 0 ? 1 : zb;
  int32_t u, v;
  if (!FastTurn(f.c, f.s, xb, yb, u, v)) {
    u = FpuRotateRow(f.rowU, xb, yb, depth);
    v = FpuRotateRow(f.rowV, xb, yb, depth);
  }
  const uint32_t mu = u < 0 ? 0u - static_cast<uint32_t>(u) : static_cast<uint32_t>(u);
  const uint32_t mv = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (mu > 255 || mv > 255) outside = true;
  out.entryU[j] = out.depth[j] * 256 + static_cast<int32_t>(mu & 255);
  out.entryV[j] = out.depth[j] * 256 + static_cast<int32_t>(mv & 255);
  out.signs[2 * j] = u < 0 ? -1 : 0;
  out.signs[2 * j + 1] = v < 0 ? -1 : 0;
}

namespace {

#if ZELVANE_PORTABLE_LANES

// A sum on the turn's grid (block_lanes.h): its low word, floor in the top 12 bits.
inline uint32_t GridWord(double sum) {
  const double onGrid = sum + TurnGrid;
  uint64_t bits;
  std::memcpy(&bits, &onGrid, sizeof bits);
  return static_cast<uint32_t>(bits);
}

// The turn of one point as the lanes do it; false when a sum lies within 2^-21 of a whole
// number. floorU and floorV are floor(u) and floor(v).
inline bool GridTurn(double c, double s, int32_t x, int32_t y, int32_t& floorU, int32_t& floorV) {
  const double dx = x, dy = y;
  const uint32_t wordU = GridWord(dx * c + dy * s), wordV = GridWord(dx * s + dy * -c);
  floorU = static_cast<int32_t>(wordU) >> 20;
  floorV = static_cast<int32_t>(wordV) >> 20;
  return (wordU << 12) != 0 && (wordV << 12) != 0;
}

int TurnFourPortable(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                     int32_t v[4]) {
  int unsettled = 0;
  for (int k = 0; k < 4; ++k) {
    int32_t floorU, floorV;
    if (!GridTurn(c, s, x[k], y[k], floorU, floorV)) unsettled |= 1 << k;
    // Truncated: floor + 1 for a negative sum that is not whole.
    u[k] = floorU - (floorU >> 31);
    v[k] = floorV - (floorV >> 31);
  }
  return unsettled;
}

// Point by point, with the lanes' turn and the quotient table; a point they cannot take goes to
// PlotPoints on its own, in its place, so that later points still cover earlier ones.
int ProjectBlocksPortable(Surface& surface, const FrameSetup& f, int end) {
  const uint16_t(&q)[256][256] = Quotients().q;
  uint8_t spare = 0;
  for (int i = 0; i < end; ++i) {
    const ShapePoint& a = f.a[i];
    const ShapePoint& b = f.b[i];
    const int32_t z = Blend(a.z, b.z, f.g);
    if (z <= 0) continue;  // at or behind the eye: never drawn
    const int32_t x = Blend(a.x, b.x, f.g), y = Blend(a.y, b.y, f.g);
    int32_t floorU = 0, floorV = 0;
    const bool turned = x >= -FastTurnLimit && x <= FastTurnLimit && y >= -FastTurnLimit &&
                        y <= FastTurnLimit && z <= 255 && GridTurn(f.c, f.s, x, y, floorU, floorV);
    // |truncated| = floor ^ sign.
    const int32_t signU = floorU >> 31, signV = floorV >> 31;
    const int32_t au = floorU ^ signU, av = floorV ^ signV;
    if (!turned || au > 255 || av > 255) {
      PlotPoints(surface, f, i, i + 1);
      continue;
    }
    const int32_t mx = q[z][au], my = q[z][av];
    const int32_t sx = (mx ^ signU) - signU, sy = (my ^ signV) - signV;
    const bool inside = mx < ClipX && my < ClipY;
    *(inside ? f.pixels + ScreenOffset(sx, sy) : &spare) = static_cast<uint8_t>(255 - z);
  }
  return end;
}

#endif

bool Supported(BlockLanes lanes) {
  switch (lanes) {
    case BlockLanes::None:
      return true;
    case BlockLanes::Portable:
#if ZELVANE_PORTABLE_LANES
      return true;
#else
      return false;
#endif
    case BlockLanes::Sse2:
#if ZELVANE_SSE2
      return true;
#elif ZELVANE_SSE2_AT_RUN_TIME
      return __builtin_cpu_supports("sse2");
#else
      return false;
#endif
    case BlockLanes::Avx2:
#if ZELVANE_AVX2_LANES
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

BlockLanes& Chosen() {
  static BlockLanes lanes = [] {
    for (const BlockLanes l : {BlockLanes::Avx2, BlockLanes::Sse2, BlockLanes::Portable})
      if (Supported(l)) return l;
    return BlockLanes::None;
  }();
  return lanes;
}

}  // namespace

bool HasBlockLanes(BlockLanes lanes) {
  return Supported(lanes);
}

BlockLanes ChosenBlockLanes() {
  return Chosen();
}

bool UseBlockLanes(BlockLanes lanes) {
  if (!Supported(lanes)) return false;
  Chosen() = lanes;
  return true;
}

const char* BlockLanesName(BlockLanes lanes) {
  switch (lanes) {
    case BlockLanes::None:
      return "none";
    case BlockLanes::Portable:
      return "portable";
    case BlockLanes::Sse2:
      return "sse2";
    case BlockLanes::Avx2:
      return "avx2";
  }
  return "?";
}

int FastTurnFour(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                 int32_t v[4], BlockLanes lanes) {
  for (int k = 0; k < 4; ++k)
    if (x[k] < -FastTurnLimit || x[k] > FastTurnLimit || y[k] < -FastTurnLimit ||
        y[k] > FastTurnLimit)
      return 0xF;
  switch (Supported(lanes) ? lanes : BlockLanes::None) {
#if ZELVANE_AVX2_LANES
    case BlockLanes::Avx2:
      return TurnFourAvx2(c, s, x, y, u, v);
#endif
#if ZELVANE_SSE2_LANES
    case BlockLanes::Sse2:
      return TurnFourSse2(c, s, x, y, u, v);
#endif
#if ZELVANE_PORTABLE_LANES
    case BlockLanes::Portable:
      return TurnFourPortable(c, s, x, y, u, v);
#endif
    default:
      break;
  }
  int unsettled = 0;
  for (int k = 0; k < 4; ++k)
    if (!FastTurn(c, s, x[k], y[k], u[k], v[k])) unsettled |= 1 << k;
  return unsettled;
}

int ProjectBlocks(Surface& surface, const FrameSetup& f, int end) {
  switch (Chosen()) {
#if ZELVANE_AVX2_LANES
    case BlockLanes::Avx2:
      return ProjectBlocksAvx2(surface, f, end);
#endif
#if ZELVANE_SSE2_LANES
    case BlockLanes::Sse2:
      return ProjectBlocksSse2(surface, f, end);
#endif
#if ZELVANE_PORTABLE_LANES
    case BlockLanes::Portable:
      return ProjectBlocksPortable(surface, f, end);
#endif
    default:
      return 0;
  }
}
