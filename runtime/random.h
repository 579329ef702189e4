// The runtime's pseudo-random generator.
#pragma once

#include <cstdint>

// The generator's state; 0 at start-up and never reseeded.
extern uint32_t RandomState;
// state := state * 134775813 + 1, then the upper half of state * n: a value in 0 ... n - 1.
uint32_t RandomBelow(uint32_t n);
