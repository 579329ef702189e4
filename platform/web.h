// What the web page's window offers the page program that drives it (web/page.cpp): the composed
// window image, a look at every presentation, and a fresh start for each run of the show.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace web {

// Clears the window and its frame count for a new run of the show.
void StartRun();

// The window's pixels, 0x00RRGGBB, rows top-down, of the size the show created its window with,
// as they stood after the last frame the page asked to see; null before the show has made its
// window. The page shows them in its viewer window (viewer.h).
const uint32_t* WindowPixels();

// Called for every picture presented, with its position in the window; null for none.
using PresentHook = void (*)(const platform::PalettedImage& image, int x, int y);
void SetPresentHook(PresentHook hook);
// Called as each group of presentations begins; null for none.
using BeginHook = void (*)();
void SetBeginPresentHook(BeginHook hook);

}  // namespace web
