// The show program: no arguments, no settings, no environment.
#include "show/show.h"

int main() {
  return RunShowProgram();
}
