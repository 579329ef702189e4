# The show's projection is defined in 80-bit extended arithmetic with the x87 unit's sine and
# cosine. Until a portable exact path exists, refuse targets that cannot do it rather than round
# quietly to something else.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
#if !(defined(__x86_64__) || defined(__i386__)) || !(defined(__GNUC__) || defined(__clang__))
#error no x87 unit reachable with GNU inline assembly
#endif
static_assert(LDBL_MANT_DIG == 64, \"long double is not the 80-bit format\");
int main() { return 0; }
" ZELVANE_HAS_EXTENDED)
if(NOT ZELVANE_HAS_EXTENDED)
  message(FATAL_ERROR
    "Zelvane needs an x86 target whose long double is the 80-bit extended format "
    "(GCC, Clang or MinGW on x86-64). This compiler or target does not provide it, and the show "
    "will not be built with rounding that differs from its own.")
endif()
