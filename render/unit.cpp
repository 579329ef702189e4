#include "render/unit.h"

#include <cmath>
#include <vector>

namespace {

#if !ZELVANE_USES_X87
// The frame whose angle this is, or -1 for an angle the show's steps from 0 never give.
int AngleFrame(double angle) {
  static const struct Angles {
    // RotationFrames is defined with the table, so it is no constant here.
    std::vector<double> value = std::vector<double>(RotationFrames);
    Angles() {
      value[0] = 0;
      for (int n = 1; n < RotationFrames; ++n) value[n] = SoftNextRotationAngle(value[n - 1]);
    }
  } angles;
  const double guess = std::floor(angle / 0.013 + 0.5);
  if (!(guess >= 0 && guess < RotationFrames)) return -1;
  const int n = static_cast<int>(guess);
  for (int k = n > 0 ? n - 1 : 0; k <= n + 1 && k < RotationFrames; ++k)
    if (angles.value[k] == angle) return k;
  return -1;
}
#endif

}  // namespace

void UnitRotation(double angle, double& c, double& s) {
#if ZELVANE_USES_X87
  c = static_cast<double>(FpuCos(angle));
  s = static_cast<double>(FpuSin(angle));
#else
  if (!SoftRotation(AngleFrame(angle), c, s)) {
    // Never reached by the show: no unit to ask, so the library's values.
    c = std::cos(angle);
    s = std::sin(angle);
  }
#endif
}
