// The interrupt handling's system half (interrupt_posix.cpp, interrupt_win32.cpp). Internal.
#pragma once

namespace files {

// Calls EndOnInterrupt for each interrupting signal not ignored at start.
void InstallInterruptHandlers();
// Ends the handler's cleanup (interrupt.cpp).
void EndOnInterrupt(int signal);
[[noreturn]] void ExitAfterSignal(int signal);

}  // namespace files
