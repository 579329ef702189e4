// Includes the stb header STB_HEADER names (with its implementation, as the includer defines)
// with stb's own warnings off: they are not ours, and our code around it keeps every warning.
// No include guard: each stb header comes through here once.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include STB_HEADER
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef STB_HEADER
