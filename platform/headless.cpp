// A window that exists only in memory. It takes no messages unless a test queues them, and shows
// its presentations to whoever asked for them.
#include "platform/headless.h"

#include <cstdio>
#include <deque>

#include "platform/own_dispatch.h"

namespace headless {
namespace {

PresentHook Hook;
BeginHook Begin;
ReportHook Report;
std::deque<platform::Message> Queue;
platform::WindowProcedure Procedure = nullptr;
// Only its address matters: CreateShowWindow hands it out as a non-null handle, since
// DispatchToProcedure drops messages for no window.
int WindowToken = 0;
long DefaultHandled = 0;

}  // namespace

void SetPresentHook(PresentHook hook) {
  Hook = std::move(hook);
}
void SetBeginPresentHook(BeginHook hook) {
  Begin = std::move(hook);
}
void SetReportHook(ReportHook hook) {
  Report = std::move(hook);
}
void QueueMessage(const platform::Message& message) {
  Queue.push_back(message);
}
long DefaultHandlingCount() {
  return DefaultHandled;
}
void ClearMessages() {
  Queue.clear();
}

}  // namespace headless

namespace platform {

WindowHandle CreateShowWindow(const char*, int, int, int, int) {
  // The procedure set for an earlier window is forgotten, so messages dispatched before
  // SetWindowProcedure go nowhere. Queued messages and hooks stay as they are.
  headless::Procedure = nullptr;
  return &headless::WindowToken;
}

void SetWindowProcedure(WindowHandle, WindowProcedure procedure) {
  headless::Procedure = procedure;
}

bool TakeMessage(Message& record) {
  if (headless::Queue.empty()) return false;
  // Copied out before the pop, which destroys the element that front() refers to.
  record = headless::Queue.front();
  headless::Queue.pop_front();
  return true;
}

void DispatchTakenMessage(const Message& record) {
  DispatchToProcedure(headless::Procedure, record);
}

intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  // Counted before the handling, because a MessageClose calls the procedure with MessageDestroy
  // from inside it. If the procedure hands that on to here as well, one close counts twice.
  ++headless::DefaultHandled;
  return DefaultHandling(headless::Procedure, window, message);
}

void BeginPresent(WindowHandle) {
  if (headless::Begin) headless::Begin();
}

void PresentSurface(const PalettedImage& surface, int x, int y) {
  if (headless::Hook) headless::Hook(surface, x, y);
}

void EndPresent(WindowHandle) {}

void ShowErrorReport(const char* text) {
  // A hook replaces the printing entirely. Without one, stdout is flushed first so that earlier
  // output comes out ahead of the report.
  if (headless::Report) return headless::Report(text);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

}  // namespace platform
