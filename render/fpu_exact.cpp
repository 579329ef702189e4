#include "render/fpu_exact.h"

void FpuRotation(double angle, double& c, double& s) {
#if ZELVANE_USES_X87
  c = static_cast<double>(X87Cos(angle));
  s = static_cast<double>(X87Sin(angle));
#else
  // No unit to ask: the table's values, or the runtime's report for an angle it lacks.
  SoftAngleRotation(angle, c, s);
#endif
}

bool FpuHasRotation(double angle) {
#if ZELVANE_USES_X87
  (void)angle;
  return true;
#else
  return SoftHasRotation(angle);
#endif
}
