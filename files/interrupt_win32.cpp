#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "files/interrupt.h"
#include "files/interrupt_system.h"

namespace {

extern "C" void OnSignal(int signal) {
  files::EndOnInterrupt(signal);
}

}  // namespace

namespace files {

void InstallInterruptHandlers() {
  // The C runtime calls these on a thread of its own for Ctrl-C and Ctrl-Break.
  for (int signal : {SIGINT, SIGTERM, SIGBREAK}) {
    if (std::signal(signal, OnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
  }
}

void ExitAfterSignal(int signal) {
  std::_Exit(128 + signal);
}

}  // namespace files

// The handler runs on a thread of its own, so there is nothing to hold back.
HeldInterrupts::HeldInterrupts() {}
HeldInterrupts::~HeldInterrupts() {}
