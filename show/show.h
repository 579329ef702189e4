// The show's spine: program entry, start-up, the frame, the window procedure and the timeline.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The whole program: runtime start-up, SetupShow, the message and frame loop. Returns the exit
// code (0 after the closing picture or a taken quit message, 1 after the error report).
int RunShowProgram();

void SetupShow();
void RunFrame();
void CopyBackground();
intptr_t ShowWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam);

void AdvancePhase();
void NextShape();
void FlightStage();
[[noreturn]] void ShowClosingPicture();

// The show's frames: its timeline is fixed, so a run that does not fail presents this many main
// images, the last of them the closing picture (shown instead of that frame's own image).
constexpr long ShowFrameCount = 1930;
// The seven files the show reads from the current folder, in the order it first reads them (the
// build reads this list too: CMakeLists.txt).
constexpr const char* ShowFiles[7] = {"quorl.frm", "1.frm",      "01.bmp",     "kreis.frm",
                                      "c64.frm",   "kreis2.frm", "mirevan.frm"};
// The one of them that is a picture (the tile sheet); the others are shapes.
constexpr const char* ShowTileFile = ShowFiles[2];
// The frame that draws the shape file `name` alone, the morph at one end of its way (where a
// driver shows a shape it was given); 0 for a name that is not one of the show's shapes.
long ShapeAloneFrame(const char* name);
// The show's window, in pixels: its presentations cover it.
constexpr int ShowWindowWidth = 1024, ShowWindowHeight = 790;

// Whether the closing picture is what the main image shows now.
bool ClosingPictureShown();
