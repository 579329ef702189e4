// How many processors this process may run on: those of its affinity (taskset, cgroups' cpusets,
// a Windows job or `start /affinity`), not all the machine has. Encoders start that many threads.
#pragma once

namespace files {

// At least 1.
unsigned UsableCores();

}  // namespace files
