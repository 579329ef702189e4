// zelvane-saver --install and --uninstall: the hack's entry added to the programs list of the
// user's ~/.xscreensaver (made from XScreenSaver's own list when the user has none yet), or taken
// out of it; the file written whole or not at all.
#pragma once

#include "saver/arguments.h"

// Prints what it did, or one line on standard error; returns the exit code (0, or 1).
int ChangeHackListing(const HackArguments& arguments, const char* argv0);
