/*
 * Routes the interrupting signals to EndOnInterrupt and lets HeldInterrupts block them on its own
 * thread.
 */
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "files/interrupt.h"
#include "files/interrupt_system.h"

namespace {

// One saved mask per thread: a nested hold would overwrite it with the blocked mask, and the
// signals would stay blocked.
thread_local sigset_t Previous;

extern "C" void OnSignal(int signal) {
  files::EndOnInterrupt(signal);
}

}  // namespace

namespace files {

void InstallInterruptHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write is interrupted at once
    sigaction(signal, &action, nullptr);
  }
}

void ExitAfterSignal(int signal) {
  // _exit runs no exit handlers and flushes no stdio, neither of which a signal handler may do;
  // SIGINT (2) gives 130.
  _exit(128 + signal);
}

}  // namespace files

HeldInterrupts::HeldInterrupts() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, &Previous);
}

HeldInterrupts::~HeldInterrupts() {
  pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}
