// The block path: many points at once in SIMD lanes, on the widest lanes the CPU has.
#pragma once

#include <cstdint>

struct FrameSetup;
struct Surface;

// The ways a build can run the block path, narrowest first. `Portable` is plain C++ (one point
// at a time, with the block path's turn and quotient table), where doubles are computed as
// doubles; `Sse2` takes four points a step (x86 with SSE2, or WebAssembly SIMD); `Avx2` eight.
enum class BlockLanes { None, Portable, Sse2, Avx2 };

// Whether this build and this CPU can run `lanes`.
bool HasBlockLanes(BlockLanes lanes);
// The lanes in use: the widest there are, unless UseBlockLanes chose others.
BlockLanes ChosenBlockLanes();
// For the tests and benchmarks: run the block path on `lanes` (false, and no change, when
// HasBlockLanes says no).
bool UseBlockLanes(BlockLanes lanes);
const char* BlockLanesName(BlockLanes lanes);

// Points from 0 on in blocks, each block in lanes or, where it cannot be, one by one
// (PlotPoints); returns where the point-by-point path takes over (0 without blocks).
int ProjectBlocks(Surface& surface, const FrameSetup& f, int end);

// FastTurn (render/fast_turn.h) for four points at once, as `lanes` turn them (one that
// HasBlockLanes; None: FastTurn itself): a bit per point left to the unit (sums within 2^-21 of a
// whole number, or every bit when a coordinate is out of range).
int FastTurnFour(double c, double s, const int32_t x[4], const int32_t y[4], int32_t u[4],
                 int32_t v[4], BlockLanes lanes = ChosenBlockLanes());
