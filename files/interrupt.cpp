#include "files/interrupt.h"

#include <atomic>

#include "files/encoder.h"
#include "files/interrupt_system.h"
#include "files/system.h"
#include "files/temporaries.h"

namespace {

const char* const PlainLine = "zelvane-kit: interrupted\n";
std::atomic<bool> Ending{false};
std::atomic<const char*> Line{PlainLine};
std::atomic<bool> OwnLine{false};  // a command chose its line (record: the video, always)

}  // namespace

namespace files {

void EndOnInterrupt(int signal) {
  if (Ending.exchange(true)) return;
  EndEncoderNow();
  const bool removed = RemoveTemporaries() > 0;
  // A command with nothing unfinished (play, trace) just says it was interrupted.
  WriteErrorLine(removed || OwnLine.load() ? Line.load() : PlainLine);
  ExitAfterSignal(signal);
}

}  // namespace files

void InstallInterruptCleanup(const char* line) {
  Line.store(line);
  files::InstallInterruptHandlers();
}

void SetInterruptLine(const char* line) {
  Line.store(line);
  OwnLine.store(true);
}

bool Interrupted() {
  return Ending.load();
}
