// zelvane-saver: the show as an XScreenSaver hack. XScreenSaver starts it with --root and hands it
// its own window in XSCREENSAVER_WINDOW; -window-id draws into any window, -root into the root
// window (or the virtual root a desktop put over it), and without either it opens a window of
// its own to try it out. It plays the show paced, again and again, until it is killed.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/show_files.h"
#include "player/player.h"
#include "saver/arguments.h"
#include "saver/hack_install.h"
#include "show/show.h"

// After the rest: Xlib's macros (None, Bool) clash with C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char* Program = "zelvane-saver";

const char* Usage =
    "Usage: zelvane-saver [--root | --window-id ID | --window] [--folder DIR] [--fill]\n"
    "                     [--view window|show] [--display DPY]\n"
    "       zelvane-saver --install [--folder DIR] [--fill] [--view window|show]\n"
    "       zelvane-saver --uninstall\n"
    "\n"
    "The show as an XScreenSaver hack: played at 60 frames per second, scaled to the window by\n"
    "whole pixels, from its start again after the closing picture, until the hack is killed.\n"
    "\n"
    "  --root          draw on the root window; XScreenSaver's own window when it hands one\n"
    "                  over in XSCREENSAVER_WINDOW\n"
    "  --window-id ID  draw into the window ID (decimal or 0x...)\n"
    "  --window        a window of its own (the default without XSCREENSAVER_WINDOW)\n"
    "  --folder DIR    the show's seven files are in DIR (or in the folder of the file DIR\n"
    "                  names); default " ZELVANE_SAMPLE_DIR
    "\n"
    "  --fill          fill the window sharply: the largest whole enlargement above, then\n"
    "                  smoothly down to fit\n"
    "  --view show     the show's 640 x 480 picture alone, without the background copies\n"
    "                  beside and below it (--view window: the whole window image, the default)\n"
    "  --display DPY   the X display (default $DISPLAY)\n"
    "\n"
    "  --install       add the hack to XScreenSaver's list in ~/.xscreensaver, with the\n"
    "                  --folder, --fill and --view given, then choose it in xscreensaver-settings\n"
    "  --uninstall     take it out of that list again\n";

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
  return code;
}

// The root window, or the virtual root a desktop of the old kind (swm, tvtwm) lays over it and
// marks with __SWM_VROOT; 0 without a display.
unsigned long RootOrVirtualRoot(const std::string& name) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return 0;
  // Children may go while they are looked at; the window found is checked where it is drawn in.
  const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Window root = DefaultRootWindow(display), found = root;
  const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == root; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &data) == Success &&
          data && items == 1)
        found = *reinterpret_cast<Window*>(data);
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  // XScreenSaver ends a hack with SIGTERM and expects it gone at once; nothing is left to tidy.
  struct sigaction stop {};
  stop.sa_handler = [](int) { _exit(0); };
  sigaction(SIGTERM, &stop, nullptr);

  const HackArguments arguments = ParseHackArguments(
      std::vector<std::string>(argv + 1, argv + argc), std::getenv("XSCREENSAVER_WINDOW"));
  if (arguments.help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", Program, arguments.error.c_str(), Usage);
    return 2;
  }
  if (arguments.install || arguments.uninstall) return ChangeHackListing(arguments, argv[0]);
  if (!arguments.display.empty()) setenv("DISPLAY", arguments.display.c_str(), 1);

  const std::string folder =
      arguments.folder.empty() ? ZELVANE_SAMPLE_DIR : HackShowFolder(arguments.folder);
  if (chdir(folder.c_str()) != 0)
    return Fail("cannot use the show folder " + folder + ": " + std::strerror(errno), 1);

  player::Settings settings;
  settings.loop = true;
  settings.host = arguments.window;
  // By whole factors unless asked to fill, also in full screen.
  settings.scaling = arguments.fill ? viewer::Scaling::Sharp : viewer::Scaling::Whole;
  settings.view = arguments.view;
  if (arguments.target == HackTarget::Root) {
    settings.host = RootOrVirtualRoot(arguments.display);
    if (!settings.host) return Fail("cannot open the display", 3);
  }
  const player::Outcome outcome = player::Play(Program, settings);
  if (!outcome.error.empty()) return Fail(outcome.error, 3);
  if (outcome.show.Failed()) {
    // After the show's own report: which file, in which folder.
    std::string files;
    for (const char* name : ShowFiles) files += std::string(files.empty() ? "" : ", ") + name;
    Fail(harness::FailureSentence(outcome.show, folder) +
             (outcome.show.file.empty() ? " (it needs " + files + ")" : ""),
         1);
  }
  return outcome.code;
}
