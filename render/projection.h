// The morphing point cloud: blend, turn, project and plot; and the green palette.
#pragma once

#include <cstdint>

struct Surface;

extern double RotationMatrix[3][3];

// Palette index i's green: i * 1.5 up to 128, then 192 + (i - 128) / 2.
uint8_t GreenRampValue(int index);
void ApplyGreenRamp(Surface& surface);

// ShapeA's weight at a morph phase: truncate(128 - 128 cos(phase / 81)); ShapeB's is 255 minus it.
int MorphWeight(uint8_t phase);
void BuildRotation();
// Screen offset of a rotated coordinate at depth w: truncate(u / (w / 50)), in extended precision.
int32_t ProjectCoordinate(int32_t u, int32_t w);
// u = truncate(x * c + y * s) and v = truncate(x * s - y * c) as the 80-bit unit gives them,
// when double sums settle both (|x|, |y| <= 1024, |c|, |s| <= 1, and neither sum within 2^-40
// of a whole number); false otherwise.
bool QuickTurn(double c, double s, int32_t x, int32_t y, int32_t& u, int32_t& v);
// The same for four points at once, as ProjectPoints turns them: a bit per point that the unit
// must settle instead (every bit when a coordinate lies outside -1023 ... 1023), u and v as the
// unit gives them for the others.
int QuickTurnFour(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                  int32_t v[4]);
// The angle after one frame's step of 0.013.
double NextRotationAngle(double angle);
void ProjectPoints(Surface& surface);
