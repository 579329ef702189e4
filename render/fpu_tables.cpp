#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "render/fpu_software.h"
#include "runtime/errors.h"

// The unit's cosine and sine of every angle the show reaches, made on an x87 unit by
// make-rotation-table, and the morph weights.
#include "render/rotation_table.inc"

bool SoftRotation(int frame, double& c, double& s) {
  if (frame < 0 || frame >= RotationFrames) return false;
  c = RotationTable[frame][0];
  s = RotationTable[frame][1];
  return true;
}

namespace {

// The frame whose angle this is, or -1 for an angle the show's steps from 0 never give.
int AngleFrame(double angle) {
  static const struct Angles {
    double value[RotationFrames];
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

// cos a = 1 - a^2 / 2 + ... lies within 2^-55 of 1 and sin a = a (1 - a^2 / 6 + ...) within
// 2^-56 a of a: the nearest doubles are 1 and a, even from a 64-bit value an ulp off.
bool Tiny(double angle) {
  return std::fabs(angle) <= 0x1p-27;
}

}  // namespace

bool SoftHasRotation(double angle) {
  return Tiny(angle) || AngleFrame(angle) >= 0;
}

void SoftAngleRotation(double angle, double& c, double& s) {
  if (Tiny(angle)) {
    c = 1;
    s = angle;  // -0 too, as the unit's sine gives it
    return;
  }
  if (SoftRotation(AngleFrame(angle), c, s)) return;
  char text[96];
  std::snprintf(text, sizeof text, "cosine and sine of the angle %a (not one of the show's)",
                angle);
  RaiseNoExactValue(text);
}
