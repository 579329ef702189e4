// The two point sets the cloud morphs between, and the operations that fill and move them.
#pragma once

#include <cstdint>

struct ShapePoint {
  int32_t x, y, z;
};

constexpr int PointCapacity = 4001;

struct PointSet {
  ShapePoint points[PointCapacity];
  ShapePoint& operator[](int i) { return points[i]; }
  const ShapePoint& operator[](int i) const { return points[i]; }
};

// Reads a shape file: byte pairs (b1, b2) become (128 - b1, b2 - 128, 30); a file shorter than
// the set repeats cyclically with depth 31. Records past the 4001st are ignored. Raises
// EInOutError on any read failure, leaving the set partly overwritten.
void LoadShape(PointSet& set, const char* fileName);
// Three RandomBelow(255) - 128 draws per point: x, y, z.
void FillRandomCloud(PointSet& set);
// Every depth one step nearer; 0 and below wrap to 255.
void AdvanceFlight(PointSet& set);
