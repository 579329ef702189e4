// What the web page's window offers the page program that drives it: the composed window image,
// a trace of every frame, and the page's say over when the show goes on (platform/web.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace web {

constexpr int WindowWidth = 1024, WindowHeight = 790;

// Clears the window and the frame count for a new run of the show; with `tracing`, every frame
// adds its trace line (the kit's format) to TraceText().
void StartRun(bool tracing);

// The window as the page's canvas takes it: WindowWidth x WindowHeight pixels of R, G, B, 255,
// rows top-down; it holds the last frame the page asked to see.
const uint8_t* WindowRgba();
const std::string& TraceText();

}  // namespace web
