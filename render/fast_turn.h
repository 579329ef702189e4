// The turn (u, v) = (x c + y s, x s - y c) in doubles, for |x|, |y| <= FastTurnLimit and |c|, |s|
// <= 1: the products and sums then lie within 2^-41 of the exact ones, as does the unit's 64-bit
// result, so both truncate alike unless a sum lies next to a whole number; and every sum stays
// below 2048 in magnitude, which the four-lane turns rely on. Each fast turn reports
// the points it cannot settle that way, and the caller asks the unit (FpuRotateRow) for those.
#pragma once

#include <cstdint>

constexpr int32_t FastTurnLimit = 1023;

// u and v as the unit gives them; false when a coordinate is out of range or a sum lies within
// 2^-40 of a whole number.
bool FastTurn(double c, double s, int32_t x, int32_t y, int32_t& u, int32_t& v);
