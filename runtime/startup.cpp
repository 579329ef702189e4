/*
 * Restarts the random sequence and, on x87 builds, sets the calling thread's precision.
 */
#include "runtime/fpu.h"
#include "runtime/runtime.h"

void RuntimeStartup() {
  RandomState = 0;
  UseExtendedPrecision();
}
