// The language runtime the show relies on: its random generator, its exceptions with their
// German texts, the error report, and its start-up.
#pragma once

#include "runtime/errors.h"
#include "runtime/random.h"

// The runtime's start-up: the generator back to its start and the floating-point unit set to the
// precision and rounding the show's arithmetic assumes. The program's own initial data is the
// show's to reset (ShowInitialData).
void RuntimeStartup();
