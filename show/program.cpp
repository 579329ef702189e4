// The show program: no arguments, no settings, no environment.
#include "platform/platform.h"
#include "show/show.h"

int main() {
  platform::ReserveStandardDescriptors();
  return RunShowProgram();
}
