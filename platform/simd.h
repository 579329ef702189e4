// Whether this build may use SSE2's 16-byte registers (x86-64 always; 32-bit x86 when compiled
// for it; WebAssembly SIMD through emscripten's SSE2 headers): the one test every SIMD path uses.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELVANE_SSE2 1
#else
#define ZELVANE_SSE2 0
#endif

// 32-bit x86 builds for CPUs without SSE2 (Debian's i686, MinGW's) compile their SSE2 code into
// functions of its own (`__attribute__((target("sse2")))`) and call them where the CPU has it.
#if defined(__i386__) && !ZELVANE_SSE2 && defined(__GNUC__) && !defined(__clang__)
#include <emmintrin.h>
#define ZELVANE_SSE2_AT_RUN_TIME 1
#else
#define ZELVANE_SSE2_AT_RUN_TIME 0
#endif

// 64-bit x86 with GCC or Clang, but not Windows (MinGW's GCC does not align its stack for 32-byte
// registers) nor WebAssembly: AVX2 code compiled function by function (`target("avx2")`) and
// called where the CPU has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && \
    !defined(__EMSCRIPTEN__)
#define ZELVANE_AVX2_AT_RUN_TIME 1
#else
#define ZELVANE_AVX2_AT_RUN_TIME 0
#endif
