// What the headless window offers the programs that drive it: a look at every presentation, and
// messages queued by hand.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace headless {

// Called for every surface presented, with its position in the window.
using PresentHook = std::function<void(const platform::PalettedImage& image, int x, int y)>;
void SetPresentHook(PresentHook hook);

// Called when a group of presentations begins.
using BeginHook = std::function<void()>;
void SetBeginPresentHook(BeginHook hook);

// Called with the runtime's error report instead of printing it on standard error (a program
// with no console shows it in a box); null for standard error.
using ReportHook = std::function<void(const char* text)>;
void SetReportHook(ReportHook hook);

// Messages TakeMessage hands out, oldest first; none unless queued.
void QueueMessage(const platform::Message& message);
void ClearMessages();

// How many messages the default handling has been given so far.
long DefaultHandlingCount();

}  // namespace headless
