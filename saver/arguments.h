// The command lines the two screensaver hosts are started with: XScreenSaver's hack options on
// Linux, the Windows screensaver switches for zelvane.scr. Pure functions, so both are tested on
// every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/view.h"

// --- the XScreenSaver hack ---------------------------------------------------------------------

enum class HackTarget {
  OwnWindow,  // a window of its own (-window, or nothing given): for trying it out
  Root,       // the root window, or the virtual root a desktop put over it
  WindowId,   // a window made by another program: -window-id, or XSCREENSAVER_WINDOW
};

struct HackArguments {
  HackTarget target = HackTarget::OwnWindow;
  unsigned long window = 0;  // for WindowId
  std::string folder;        // the show's folder; empty for the installed sample show
  std::string display;       // -display; empty for $DISPLAY
  bool fill = false;         // -fill: fill the window sharply, not by whole enlargements only
  // -view show: the show's 640 x 480 picture alone (-view window: the whole window image)
  harness::View view = harness::View::Window;
  bool help = false;
  // --install, --uninstall: add the hack to XScreenSaver's list in ~/.xscreensaver (with the
  // other options given), or take it out.
  bool install = false, uninstall = false;
  std::string error;  // one line; not empty when the command line is wrong
};

// `environmentWindow` is $XSCREENSAVER_WINDOW (null when unset): XScreenSaver's own window, which
// wins over the root window but not over an explicit -window-id. Options take one dash or two,
// as Xt's do.
HackArguments ParseHackArguments(const std::vector<std::string>& arguments,
                                 const char* environmentWindow);

// The folder to run the show in for -folder GIVEN: GIVEN itself, or the folder of a file it names
// (XScreenSaver's settings pick files), "." for a bare file name; empty for an empty GIVEN.
std::string HackShowFolder(const std::string& given);

// A window id as X programs print them: decimal, or hexadecimal after 0x; 0 and junk are false.
bool ParseWindowId(const std::string& text, unsigned long& window);

// --- zelvane.scr -------------------------------------------------------------------------------

enum class SaverMode {
  Settings,    // /c, /c:HWND, or no arguments: the settings dialog (owned by HWND)
  Preview,     // /p HWND, /p:HWND: the show in a child of that window
  FullScreen,  // /s: the screensaver proper
};

struct SaverArguments {
  SaverMode mode = SaverMode::Settings;
  uintptr_t window = 0;  // the preview's parent, or the settings dialog's owner (0 for none)
  std::string error;     // not empty for an unknown switch or a missing window
};

// `text` (UTF-8) with a line break put into every run of more than `longest` characters without
// a blank, after its last folder separator within that many where it has one: a message box
// wraps only at blanks, so a long folder name would make it as wide as the name.
std::string BreakLongRuns(const std::string& text, size_t longest);

// The switches after the program's name, as Windows passes them: a slash or a dash, either case,
// the window handle in decimal after a space or a colon.
SaverArguments ParseSaverArguments(const std::vector<std::string>& arguments);
