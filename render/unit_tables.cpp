#include <cstdint>

#include "render/unit_software.h"

// The unit's cosine and sine of every angle the show reaches, made on an x87 unit by
// make-rotation-table, and the morph weights.
#include "render/rotation_table.inc"

bool SoftRotation(int frame, double& c, double& s) {
  if (frame < 0 || frame >= RotationFrames) return false;
  c = RotationTable[frame][0];
  s = RotationTable[frame][1];
  return true;
}
