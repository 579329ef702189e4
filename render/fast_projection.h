// Shared by the fast projection paths: the depth division settled once per depth and coordinate,
// and what every point of one frame shares.
#pragma once

#include <cstdint>

#include "render/fpu_exact.h"
#include "shapes/shapes.h"

// w / 50 rounds to 64 bits, and u over that rounds again; the truncated result is the integer
// quotient of 50u by w except where that division is exact, when it may come out one less in
// magnitude. Those cases are settled once, for every depth and coordinate a frame can give.
constexpr int TableDepths = 256;       // w = 1 ... 255
constexpr int TableCoordinates = 512;  // |u| = 0 ... 511
struct ProjectionTable {
  // M = ceil(2^32 / w): with n = 50 |u|, the high half of n M is n / w, and n % w == 0 exactly
  // when the low half is below M; stored with the 50 taken in.
  uint64_t magic[TableDepths], fifty[TableDepths];
  uint64_t oneLess[TableDepths][TableCoordinates / 64];
  ProjectionTable();
};

const ProjectionTable& Projection();

// truncate(u / (w / 50)) by the table, or by the unit outside it.
inline int32_t FastProject(const ProjectionTable& table, int32_t u, int32_t w) {
  if (static_cast<uint32_t>(w - 1) >= TableDepths - 1 ||
      static_cast<uint32_t>(u + (TableCoordinates - 1)) >= 2 * TableCoordinates - 1)
    return FpuProjectCoordinate(u, w);
  const uint32_t a = static_cast<uint32_t>(u < 0 ? -u : u);
  const uint64_t product = a * table.fifty[w];
  const uint32_t exact = static_cast<uint32_t>(product) < table.magic[w];
  const uint32_t q = static_cast<uint32_t>(product >> 32) -
                     (exact & static_cast<uint32_t>(table.oneLess[w][a / 64] >> (a % 64)));
  return u < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// A coordinate of the cloud between shape B's b and shape A's a at A's weight g:
// (h b + g a) / 256 with h = 255 - g, taken as 255 b + g (a - b), one multiplication.
inline int32_t Blend(int32_t a, int32_t b, int32_t g) {
  return (255 * b + g * (a - b)) / 256;
}

// What every point of one frame shares.
struct FrameSetup {
  const ShapePoint* a;  // ShapeA's points
  const ShapePoint* b;  // ShapeB's points
  int32_t g;            // ShapeA's weight
  double rowU[3];
  double rowV[3];
  double c, s;
  bool quick;   // the matrix is the plain turn the fast turns handle
  bool direct;  // the show's own surface (render/screen.h), rows back to back
  uint8_t* pixels;
};

struct Surface;

// Points first ... end - 1 one by one.
void PlotPoints(Surface& surface, const FrameSetup& f, int first, int end);
