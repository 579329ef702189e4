// The hack's entry in XScreenSaver's list of hacks: the `programs` resource of ~/.xscreensaver,
// one entry per hack ("- GL: \"Name\" command args", the entries separated by "\n", the lines
// continued by a backslash). Pure functions on the file's text, so they are tested on every
// system; zelvane-saver --install and --uninstall read and write the file.
#pragma once

#include <string>
#include <vector>

struct HackListing {
  bool found = false;                // the file has a programs resource
  std::vector<std::string> entries;  // its entries, as written, without the "\n" between them
  size_t begin = 0, end = 0;         // where the resource's lines are in the text
};

// The programs resource of a preferences file (`programs:`) or of XScreenSaver's defaults
// (`*programs:`).
HackListing ReadHackListing(const std::string& text);

// Whether an entry runs `program` (its file name, in any folder).
bool EntryRuns(const std::string& entry, const std::string& program);

// `text` with its `selected` resource (the list's index of the hack chosen to run alone) moved
// to the same hack once only the entries `kept` says are left; unchanged without one.
std::string WithSelectionKept(const std::string& text, const std::vector<bool>& kept);

// `text` with the programs resource holding `entries` instead, written as xscreensaver-settings
// writes it; added at the end when the text has none.
std::string WithHackListing(const std::string& text, const HackListing& listing,
                            const std::vector<std::string>& entries);
