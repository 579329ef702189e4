// The one interface the show calls. Each window system implements the window half in one file
// (headless.cpp, sdl.cpp, win32.cpp, web.cpp); the operating system half (files, module lookup,
// exit) lives in os_posix.cpp or os_win32.cpp. The players' windows are viewer.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A picture to present: rows top-down, each rowBytes long; at 8 bits per pixel or fewer, a
// palette of 256 entries of blue, green, red, reserved.
struct PalettedImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  size_t rowBytes = 0;
  const uint8_t* pixels = nullptr;   // height * rowBytes bytes
  const uint8_t* palette = nullptr;  // 1,024 bytes
};

using WindowHandle = void*;

// Message numbers are the Windows ones, so the window procedure reads the same on every system.
constexpr uint32_t MessageDestroy = 0x0002;
constexpr uint32_t MessagePaint = 0x000F;
constexpr uint32_t MessageClose = 0x0010;
constexpr uint32_t MessageEraseBackground = 0x0014;
constexpr uint32_t MessageQuit = 0x0012;

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

// --- window and messages ---------------------------------------------------------------------

// Creates the visible show window; failure is not reported (the show never checks).
WindowHandle CreateShowWindow(const char* title, int x, int y, int width, int height);
// From here on every message dispatched to the window goes to `procedure`.
void SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
// Takes at most one pending message into `record` without waiting; false leaves `record` alone.
bool TakeMessage(Message& record);
// Hands a taken message to its window's procedure (a message for no window goes nowhere).
void DispatchTakenMessage(const Message& record);
intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A group of presentations: begin, present one or more surfaces, end (which shows the result).
void BeginPresent(WindowHandle window);
// Draws the whole picture one to one at (x, y) of the window, through its own palette.
void PresentSurface(const PalettedImage& image, int x, int y);
void EndPresent(WindowHandle window);

// The runtime's error report: shown to the user; returns once it has been dismissed.
void ShowErrorReport(const char* text);

// --- operating system ------------------------------------------------------------------------

// First thing at start: a standard descriptor (0, 1, 2) that is closed is taken by /dev/null,
// opened for reading only, so no file or connection opened later can take its number; writes to
// it fail as they would have on the closed one.
void ReserveStandardDescriptors();

// Ends the process at once, without any orderly shutdown.
[[noreturn]] void ExitProcessNow(unsigned code);

// File name (no directory) of the module holding `address`, and the address's offset from that
// module's load address.
void LocateAddress(const void* address, char* name, size_t nameSize, uintptr_t& offset);

// The folder of the running program's file, UTF-8; empty where the system does not say.
std::string ProgramFolder();

// Files are read only. Every call returns 0 or an I/O error code numbered as on Windows
// (2 file missing, 3 path not found, 4 too many open files, 5 access denied, other codes as the
// system gives them).
struct File;
int OpenFileForReading(const char* name, File*& file);
// Reads up to `count` bytes; `got` tells how many arrived (fewer only at the end of the file).
int ReadFromFile(File* file, void* buffer, size_t count, size_t& got);
int FileSize(File* file, uint64_t& size);
int SeekFile(File* file, uint64_t position);
int CloseFile(File* file);

}  // namespace platform
