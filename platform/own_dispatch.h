// For window systems with no dispatcher of their own (headless, SDL, web): what Windows does
// when a taken message is dispatched or handed to the default procedure.
#pragma once

#include "platform/platform.h"

namespace platform {

// The message goes to the window's procedure; a message for no window goes nowhere.
inline void DispatchToProcedure(WindowProcedure procedure, const Message& record) {
  if (record.window && procedure)
    procedure(record.window, record.message, record.wParam, record.lParam);
}

// The system's close command destroys the window, as on Windows; nothing else has a default.
inline intptr_t DefaultHandling(WindowProcedure procedure, WindowHandle window, uint32_t message) {
  if (message == MessageClose && procedure) procedure(window, MessageDestroy, 0, 0);
  return 0;
}

}  // namespace platform
