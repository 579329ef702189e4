#include <windows.h>

#include <bitset>
#include <thread>

#include "files/cores.h"

namespace files {

// The processors of the process's affinity mask (of its processor group: a process runs in one
// unless it asks for more).
unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace files
