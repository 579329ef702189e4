#include "saver/hack_install.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "files/output.h"
#include "saver/hack_listing.h"

namespace {

constexpr const char* Program = "zelvane-saver";
// Where Debian's xscreensaver runs hacks from: first on a hack's PATH, so a hack there is listed
// by its name alone, as the others are.
constexpr const char* HackFolder = "/usr/libexec/xscreensaver";
// XScreenSaver's defaults, whose list a user without a ~/.xscreensaver has.
constexpr const char* DefaultsFiles[] = {"/etc/X11/app-defaults/XScreenSaver",
                                         "/usr/share/X11/app-defaults/XScreenSaver"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
  return 1;
}

std::filesystem::path PreferencesFile() {
  const char* home = std::getenv("HOME");
  if ((!home || !*home) && getpwuid(getuid())) home = getpwuid(getuid())->pw_dir;
  return std::filesystem::path(home ? home : "") / ".xscreensaver";
}

bool ReadWhole(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  text = whole.str();
  return !in.bad();
}

// The program as xscreensaver is to run it: by name from its hack folder, else by its whole path.
std::string ThisProgram(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::weakly_canonical(argv0, error);
  if (error || self.empty()) return Program;
  if (self.parent_path() == HackFolder) return self.filename().string();
  return self.string();
}

// A word for the shell xscreensaver runs the command with.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+,:@%=") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string EntryFor(const HackArguments& arguments, const char* argv0) {
  std::string entry = "\"Zelvane\"  " + ShellWord(ThisProgram(argv0)) + " --root";
  if (!arguments.folder.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(arguments.folder, error);
    entry += " --folder " + ShellWord(error ? arguments.folder : folder.string());
  }
  if (arguments.fill) entry += " --fill";
  if (arguments.view == harness::View::Show)
    entry += std::string(" --view ") + harness::NameOf(arguments.view);
  return entry;
}

}  // namespace

int ChangeHackListing(const HackArguments& arguments, const char* argv0) {
  const std::filesystem::path file = PreferencesFile();
  std::string text;
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  if (exists && !ReadWhole(file, text)) return Fail("cannot read " + file.string());
  HackListing listing = ReadHackListing(text);
  std::vector<std::string> entries;
  std::vector<bool> kept;
  for (const std::string& entry : listing.entries) {
    kept.push_back(!EntryRuns(entry, Program));
    if (kept.back()) entries.push_back(entry);
  }
  const bool listed = entries.size() < listing.entries.size();

  if (arguments.uninstall) {
    if (!listed) {
      std::printf("%s: no entry in the programs of %s runs it; nothing changed\n", Program,
                  file.string().c_str());
      return 0;
    }
  } else {
    if (listed) {
      std::printf("%s: already in the programs of %s; nothing changed\n", Program,
                  file.string().c_str());
      return 0;
    }
    if (!listing.found) {
      // No list of the user's own yet: XScreenSaver's, which the user has had so far, and this.
      std::string defaults;
      for (const char* name : DefaultsFiles)
        if (ReadWhole(name, defaults)) break;
      entries = ReadHackListing(defaults).entries;
      if (entries.empty())
        return Fail("no list of hacks in " + file.string() + " nor in XScreenSaver's " +
                    DefaultsFiles[0] + ": is xscreensaver installed?");
    }
    entries.push_back(EntryFor(arguments, argv0));
  }
  // Taken out, the hacks after it move up: the one chosen to run alone stays chosen.
  std::string base = text;
  if (arguments.uninstall) {
    base = WithSelectionKept(text, kept);
    listing = ReadHackListing(base);
  }
  const std::string changed = WithHackListing(base, listing, entries);
  std::string why;
  if (!WriteFileWhole(file.string(), reinterpret_cast<const uint8_t*>(changed.data()),
                      changed.size(), why))
    return Fail(why);
  if (arguments.uninstall)
    std::printf("%s: taken out of the programs of %s\n", Program, file.string().c_str());
  else
    std::printf("%s: \"Zelvane\" added to the programs of %s; choose it in xscreensaver-settings\n",
                Program, file.string().c_str());
  return 0;
}
