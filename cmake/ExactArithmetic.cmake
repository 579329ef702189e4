# The show's projection is defined in 80-bit extended arithmetic with the x87 unit's sine and
# cosine. Where the unit is reachable the show uses it; everywhere else (or with
# ZELVANE_PORTABLE_EXACT) it uses integer arithmetic that rounds the same way, with the unit's
# sine and cosine of the show's angles from a table. A target that can do neither is refused.
include(CheckCXXSourceCompiles)
option(ZELVANE_PORTABLE_EXACT "Use the portable integer path for the exact arithmetic even where the x87 unit is reachable" OFF)

check_cxx_source_compiles("
#include <cfloat>
#if !(defined(__x86_64__) || defined(__i386__)) || !(defined(__GNUC__) || defined(__clang__))
#error no x87 unit reachable with GNU inline assembly
#endif
static_assert(LDBL_MANT_DIG == 64, \"long double is not the 80-bit format\");
int main() { return 0; }
" ZELVANE_HAS_EXTENDED)

# The portable path needs IEEE-754 doubles (the matrix is stored as such) and 64-bit integers.
check_cxx_source_compiles("
#include <cstdint>
#include <limits>
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              \"double is not IEEE-754 binary64\");
static_assert(sizeof(std::uint64_t) == 8, \"no 64-bit integers\");
int main() { return 0; }
" ZELVANE_HAS_PORTABLE_EXACT)

if(ZELVANE_HAS_EXTENDED AND NOT ZELVANE_PORTABLE_EXACT)
  message(STATUS "Exact arithmetic: the x87 unit")
elseif(ZELVANE_HAS_PORTABLE_EXACT)
  message(STATUS "Exact arithmetic: the portable integer path")
  if(ZELVANE_PORTABLE_EXACT)
    add_compile_definitions(ZELVANE_PORTABLE_EXACT)
  endif()
else()
  message(FATAL_ERROR
    "Zelvane needs either an x86 target whose long double is the 80-bit extended format (GCC, "
    "Clang or MinGW on x86-64), or IEEE-754 doubles and 64-bit integers for its portable exact "
    "path. This compiler or target has neither, and the show will not be built with rounding "
    "that differs from its own.")
endif()
