/*
 * Finds the programs resource in a preferences text, takes it apart into entries and puts a
 * changed list back in the same place. ReadHackListing joins the continued lines and notes where
 * the resource begins and ends; WithHackListing cuts out exactly that span. The offsets fit only
 * the text they were read from, so once WithSelectionKept has changed the text, it must be read
 * again before the list is written. EntryRuns picks out the entries of one program.
 */
#include "saver/hack_listing.h"

#include <cstdlib>
#include <cstring>

namespace {

// Newline is left out on purpose: a search that skips blanks then stops at the end of its line.
constexpr const char* Blank = " \t";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(Blank);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(Blank) - first + 1);
}

// The length of `name` and its colon when the line at `at` starts the resource, else 0.
size_t StartsResource(const std::string& text, size_t at) {
  // The length counts from the start of the line, leading blanks and star included, so the caller
  // can cut the value off with it: "*programs:" gives 10. A longer name such as "programsX:" fails
  // at the colon test.
  size_t i = text.find_first_not_of(Blank, at);
  if (i == std::string::npos) return 0;
  if (text[i] == '*') ++i;
  if (text.compare(i, 8, "programs") != 0) return 0;
  i = text.find_first_not_of(Blank, i + 8);
  if (i == std::string::npos || text[i] != ':') return 0;
  return i + 1 - at;
}

// An even run of backslashes is made of escaped ones and ends the value; only an odd run leaves
// one over to join the next line.
bool Continued(const std::string& line) {
  size_t backslashes = 0;
  for (size_t i = line.size(); i > 0 && line[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 1;
}

}  // namespace

HackListing ReadHackListing(const std::string& text) {
  HackListing listing;
  bool inValue = false;  // the line continues the one before, of whichever resource
  for (size_t at = 0; at < text.size();) {
    size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    const std::string line = text.substr(at, next - at - (text[next - 1] == '\n' ? 1 : 0));
    // Tested before inValue is updated: a line that merely continues another resource's value is
    // no start, even if it reads "programs:".
    const size_t name = inValue ? 0 : StartsResource(text, at);
    inValue = Continued(line);
    if (!name) {
      at = next;
      continue;
    }
    listing.found = true;
    listing.begin = at;
    std::string value = line.substr(name);
    size_t end = next;
    // Each round drops the joining backslash and appends the next line without its newline, while
    // `end` moves past the lines used.
    while (Continued(value) && end < text.size()) {
      value.pop_back();
      size_t after = text.find('\n', end);
      after = after == std::string::npos ? text.size() : after + 1;
      value += text.substr(end, after - end - (text[after - 1] == '\n' ? 1 : 0));
      end = after;
    }
    if (Continued(value)) value.pop_back();
    listing.end = end;
    // The separator is the two characters backslash and n, not a newline. Blank pieces are
    // dropped, so "a \n b \n" gives "a" and "b", and an entry is never empty, which
    // WithHackListing relies on when it looks at the first character.
    for (size_t from = 0; from <= value.size();) {
      size_t cut = value.find("\\n", from);
      if (cut == std::string::npos) cut = value.size();
      const std::string entry = Trimmed(value.substr(from, cut - from));
      if (!entry.empty()) listing.entries.push_back(entry);
      from = cut + 2;
    }
    return listing;
  }
  return listing;
}

// Walks over the optional parts in their fixed order, dash, visual, quoted name, and compares the
// command's file name: `- GL: "Name" /usr/bin/prog --root` runs "prog". skipBlank stops at the
// entry's size, since substr throws beyond it.
bool EntryRuns(const std::string& entry, const std::string& program) {
  size_t at = entry.find_first_not_of(Blank);
  auto skipBlank = [&] {
    at = entry.find_first_not_of(Blank, at);
    if (at == std::string::npos) at = entry.size();
  };
  if (at == std::string::npos) return false;
  if (entry[at] == '-') ++at;  // switched off, but still listed
  skipBlank();
  // A visual ("GL:") is a word that ends in a colon.
  const size_t word = entry.find_first_of(Blank, at);
  const std::string first =
      entry.substr(at, word == std::string::npos ? std::string::npos : word - at);
  if (!first.empty() && first.back() == ':') {
    at += first.size();
    skipBlank();
  }
  if (at < entry.size() && entry[at] == '"') {
    const size_t close = entry.find('"', at + 1);
    if (close == std::string::npos) return false;
    at = close + 1;
    skipBlank();
  }
  const size_t stop = entry.find_first_of(Blank, at);
  const std::string command =
      entry.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
  const size_t slash = command.rfind('/');
  return (slash == std::string::npos ? command : command.substr(slash + 1)) == program;
}

std::string WithSelectionKept(const std::string& text, const std::vector<bool>& kept) {
  for (size_t at = 0; at < text.size();) {
    size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    size_t i = text.find_first_not_of(Blank, at);
    if (i != std::string::npos && i < next && text.compare(i, 8, "selected") == 0) {
      i = text.find_first_not_of(Blank, i + 8);
      if (i < next && text[i] == ':') {
        const size_t digits = text.find_first_not_of(Blank, i + 1);
        const size_t end = text.find_first_not_of("0123456789", digits);
        // A value that does not start with a digit, such as -1, stays as it is. Nine digits at
        // most fit an unsigned long of 32 bits.
        if (digits >= next || end == digits || end - digits > 9) return text;
        const size_t selected = std::strtoul(text.c_str() + digits, nullptr, 10);
        // The new index is the number of kept entries before the selected one: with kept = {true,
        // false, true}, 2 becomes 1. An index past the list drops by the number of entries
        // removed: 5 becomes 2 + (5 - 3) = 4.
        size_t moved = 0;
        for (size_t k = 0; k < selected && k < kept.size(); ++k) moved += kept[k] ? 1 : 0;
        if (selected >= kept.size()) moved += selected - kept.size();
        return text.substr(0, digits) + std::to_string(moved) + text.substr(end);
      }
    }
    at = next;
  }
  return text;
}

std::string WithHackListing(const std::string& text, const HackListing& listing,
                            const std::vector<std::string>& entries) {
  std::string resource = "programs:";
  if (!entries.empty()) resource += "\t\t\t\t\t\t\t      \\\n";
  // Every entry ends in the written-out "\n"; all but the last add a backslash to continue the
  // line. A backslash after the last would draw the following resource into this value.
  for (size_t i = 0; i < entries.size(); ++i)
    // A switched-off entry's dash at the start of the line, as xscreensaver-settings puts it.
    resource += (entries[i][0] == '-' ? "" : "\t\t\t\t") + entries[i] + "\t\t\t\t    \\n" +
                (i + 1 < entries.size() ? "\\" : "") + "\n";
  if (entries.empty()) resource += "\n";
  if (listing.found) return text.substr(0, listing.begin) + resource + text.substr(listing.end);
  std::string whole = text;
  // Without this newline the resource would run on from an unfinished last line.
  if (!whole.empty() && whole.back() != '\n') whole += '\n';
  return whole + resource;
}
