// Whether this build may use SSE2's 16-byte registers (x86-64 always; 32-bit x86 when compiled
// for it; WebAssembly SIMD through emscripten's SSE2 headers): the one test every SIMD path uses.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELVANE_SSE2 1
#else
#define ZELVANE_SSE2 0
#endif
