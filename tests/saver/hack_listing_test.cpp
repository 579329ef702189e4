// The hack's entry in XScreenSaver's programs list: read from the files as xscreensaver-settings
// and the defaults write them, and written back with only the list changed.
#include "saver/hack_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// The list's part of a file written by xscreensaver-settings 6.
const std::string Written =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "textProgram:\tfortune\t\t\t\t\\\n"
    "\t\t-s\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "  \"Zelvane\" /usr/libexec/xscreensaver/zelvane-saver --root --fill \\n\\\n"
    "-\t\t\t\tqix --root\t\t\t\t    \\n\\\n"
    "\t\t\t\t  \\n\\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

TEST(HackListing, ReadsTheEntriesOfTheFileAndOfTheDefaults) {
  const struct {
    const char* name;
    std::string text;
    bool found;
    Entries entries;
  } cases[] = {
      {"as xscreensaver-settings writes it",
       Written,
       true,
       {"maze --root", "- GL: \t\t\t\tsuperquadrics --root",
        "\"Zelvane\" /usr/libexec/xscreensaver/zelvane-saver --root --fill",
        "-\t\t\t\tqix --root"}},
      {"the defaults' resource",
       "! comment\n*programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\n",
       true,
       {"maze --root", "qix --root"}},
      {"on one line, no newline at the end",
       "programs: \"Zelvane\" zelvane-saver --root \\n",
       true,
       {"\"Zelvane\" zelvane-saver --root"}},
      {"the last entry without its \\n",
       "programs: \\\n  maze --root \\n\\\n  qix --root\n",
       true,
       {"maze --root", "qix --root"}},
      {"empty", "programs:\nlock: False\n", true, {}},
      // A line continued from another resource is not the list's start, whatever it reads.
      {"inside another resource", "textProgram: fortune \\\nprograms: maze\n", false, {}},
      {"none", "timeout: 0:10:00\n", false, {}},
      {"no file", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HackListing listing = ReadHackListing(c.text);
    EXPECT_EQ(listing.found, c.found);
    EXPECT_EQ(listing.entries, c.entries);
  }
}

TEST(HackListing, TellsTheEntriesThatRunAProgram) {
  const struct {
    const char* entry;
    bool runs;
  } cases[] = {
      {"zelvane-saver --root", true},
      {"\"Zelvane\"  zelvane-saver --root", true},
      {"- \"Zelvane\" /home/me/.local/libexec/xscreensaver/zelvane-saver --root", true},
      {"-\t\t\t\tzelvane-saver", true},
      {"- GL: \"Zelvane\" zelvane-saver -root", true},
      {"default-n: zelvane-saver --root", true},
      {"maze --root", false},
      {"\"zelvane-saver\" maze --root", false},  // a label is not the program
      {"zelvane-saver-old --root", false},
      {"xlock --program zelvane-saver", false},
      {"\"unclosed zelvane-saver", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryRuns(c.entry, "zelvane-saver"), c.runs) << c.entry;
}

TEST(HackListing, WritesTheListBackAndLeavesTheRestOfTheFileAlone) {
  const HackListing listing = ReadHackListing(Written);
  Entries entries = listing.entries;
  entries.erase(entries.begin() + 2);
  entries.push_back("\"Zelvane\"  zelvane-saver --root");
  const std::string changed = WithHackListing(Written, listing, entries);
  const std::string list =
      "programs:\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "- GL: \t\t\t\tsuperquadrics --root\t\t\t\t    \\n\\\n"
      "-\t\t\t\tqix --root\t\t\t\t    \\n\\\n"
      "\t\t\t\t\"Zelvane\"  zelvane-saver --root\t\t\t\t    \\n\n";
  EXPECT_EQ(changed,
            Written.substr(0, Written.find("programs:")) + list + "\npointerHysteresis:\t10\n");
  // Read again, the list is what was written, and the order of the others stays.
  EXPECT_EQ(ReadHackListing(changed).entries, entries);

  // Every entry taken out: an empty list, and the resource after it still its own.
  const std::string emptied = WithHackListing(changed, ReadHackListing(changed), {});
  EXPECT_EQ(ReadHackListing(emptied).entries, Entries{});
  EXPECT_NE(emptied.find("programs:\n\npointerHysteresis:\t10\n"), std::string::npos) << emptied;

  // A file with no list gets one at its end.
  EXPECT_EQ(WithHackListing("lock: False", ReadHackListing("lock: False"), {"maze --root"}),
            "lock: False\nprograms:\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\n");
  EXPECT_EQ(WithHackListing("", ReadHackListing(""), {"maze --root"}),
            "programs:\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\n");
}

// Taking entries out moves the hacks after them up the list: the index of the one chosen to run
// alone moves with it.
TEST(HackListing, TheHackChosenStaysChosenWhenEntriesBeforeItGo) {
  const struct {
    const char* text;
    std::vector<bool> kept;
    const char* after;
  } cases[] = {
      {"mode:\tone\nselected:\t3\n", {true, false, true, true}, "mode:\tone\nselected:\t2\n"},
      {"selected: 3\n", {false, false, true, true, true}, "selected: 1\n"},
      {"selected:\t1\n", {true, true, false}, "selected:\t1\n"},  // those after it go
      {"selected:\t0\n", {false, true}, "selected:\t0\n"},
      // The chosen one itself taken out: the next one up is chosen.
      {"selected:\t2\n", {true, true, false, true}, "selected:\t2\n"},
      {"selected:\t-1\n", {false, true}, "selected:\t-1\n"},  // none chosen
      {"lock:\tFalse\n", {false, true}, "lock:\tFalse\n"},
      {"textProgram:\tselected: 4\nselected:\t4\n",
       {false, true, true, true, true},
       "textProgram:\tselected: 4\nselected:\t3\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithSelectionKept(c.text, c.kept), c.after) << c.text;
}

}  // namespace
