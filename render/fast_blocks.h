// The block path: many points at once in SIMD lanes, where this build has them.
#pragma once

#include <cstdint>

struct FrameSetup;
struct Surface;

// Points from 0 on in blocks, each block in lanes or, where it cannot be, one by one
// (PlotPoints); returns where the point-by-point path takes over (0 without blocks).
int ProjectBlocks(Surface& surface, const FrameSetup& f, int end);

// FastTurn (render/fast_turn.h) for four points at once, as the block path turns them: a bit per
// point left to the unit (sums within 2^-21 of a whole number, or every bit when a coordinate is
// out of range).
int FastTurnFour(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                 int32_t v[4]);
