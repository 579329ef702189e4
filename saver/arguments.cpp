/*
 * Turns argument lists into result structs without printing or exiting: a parser puts the problem
 * it stops at into the struct's error text, so that has to be tested before the other fields are
 * used. Both parsers read window numbers through ParseWhole, the hack's by way of ParseWindowId,
 * which adds hexadecimal and a 32-bit limit. Two helpers work on text alone, one reducing a picked
 * file to its folder, the other breaking long runs for display.
 */
#include "saver/arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// "-root" and "--root" alike; anything else comes back unchanged, so it is not an option.
std::string OptionName(const std::string& argument) {
  // The size test leaves a bare "--" as it is, so it ends up as an unknown option.
  if (argument.size() > 2 && argument[0] == '-' && argument[1] == '-') return argument.substr(1);
  return argument;
}

bool ParseWhole(const std::string& text, int base, unsigned long long& value) {
  // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge number;
  // asking for a digit first rules that out.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, base);
  // errno catches overflow, and the end test catches trailing junk: "12a" in base 10 stops at the
  // 'a' and fails.
  return errno == 0 && *end == '\0';
}

}  // namespace

bool ParseWindowId(const std::string& text, unsigned long& window) {
  unsigned long long value = 0;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (!ParseWhole(hex ? text.substr(2) : text, hex ? 16 : 10, value)) return false;
  // X window ids are 29-bit numbers.
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  // Written only on success, so a failed parse leaves the caller's value alone; the limit above
  // makes the cast lossless even where unsigned long has 32 bits.
  window = static_cast<unsigned long>(value);
  return true;
}

HackArguments ParseHackArguments(const std::vector<std::string>& arguments,
                                 const char* environmentWindow) {
  HackArguments parsed;
  bool root = false, given = false;
  for (size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
    const std::string option = OptionName(arguments[i]);
    // Takes the next argument as the option's value and moves i onto it, so the loop doesn't read
    // it as an option. On failure i still points at the option, which the message names.
    auto value = [&](std::string& into) {
      if (i + 1 < arguments.size()) {
        into = arguments[++i];
        return true;
      }
      parsed.error = arguments[i] + " needs a value";
      return false;
    };
    if (option == "-root") {
      root = true;
    } else if (option == "-window") {
      // Of -root and -window, the later one wins.
      root = false;
    } else if (option == "-window-id") {
      std::string id;
      if (!value(id)) break;
      if (!ParseWindowId(id, parsed.window))
        parsed.error = "-window-id takes a window id (decimal or 0x...), not '" + id + "'";
      given = true;
    } else if (option == "-folder") {
      if (value(parsed.folder) && parsed.folder.empty())
        parsed.error = "-folder needs a folder holding the show's seven files";
    } else if (option == "-display") {
      value(parsed.display);
    } else if (option == "-fill") {
      parsed.fill = true;
    } else if (option == "-view") {
      std::string view;
      if (!value(view)) break;
      if (!harness::ViewNamed(view, parsed.view))
        parsed.error = "-view takes 'window' or 'show', not '" + view + "'";
    } else if (option == "-help" || option == "-h") {
      parsed.help = true;
    } else if (option == "-install" || option == "-uninstall") {
      (option == "-install" ? parsed.install : parsed.uninstall) = true;
      // Tested at whichever of the two comes second, so their order doesn't matter.
      if (parsed.install && parsed.uninstall)
        parsed.error = "--install and --uninstall do not go together";
    } else {
      parsed.error = "unknown option '" + arguments[i] + "'";
    }
  }
  // An explicit window id returns here, before the environment is looked at; so does an error.
  if (!parsed.error.empty() || given) {
    if (given) parsed.target = HackTarget::WindowId;
    return parsed;
  }
  // XScreenSaver hands its window in the environment and asks for -root: the window it made
  // for this screen is the one to draw on.
  if (environmentWindow && *environmentWindow) {
    if (!ParseWindowId(environmentWindow, parsed.window)) {
      parsed.error =
          std::string("XSCREENSAVER_WINDOW is not a window id: '") + environmentWindow + "'";
      return parsed;
    }
    parsed.target = HackTarget::WindowId;
    return parsed;
  }
  parsed.target = root ? HackTarget::Root : HackTarget::OwnWindow;
  return parsed;
}

std::string HackShowFolder(const std::string& given) {
  std::error_code error;
  const std::filesystem::path path(given);
  // The error_code overload reports failure instead of throwing, so a path that doesn't exist
  // comes back unchanged.
  if (given.empty() || !std::filesystem::is_regular_file(path, error)) return given;
  return path.has_parent_path() ? path.parent_path().string() : ".";
}

std::string BreakLongRuns(const std::string& text, size_t longest) {
  std::string out, run;  // `run`: the characters since the last blank or break, not yet in `out`
  size_t count = 0;      // characters in `run`
  size_t separator = 0;  // bytes of `run` up to its last folder separator; 0 for none
  size_t after = 0;      // characters after that separator
  for (size_t i = 0; i < text.size();) {
    size_t bytes = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character; taking them along keeps a break from
    // splitting one.
    while (i + bytes < text.size() && (static_cast<unsigned char>(text[i + bytes]) & 0xC0) == 0x80)
      ++bytes;
    const std::string character = text.substr(i, bytes);
    i += bytes;
    if (character == " " || character == "\t" || character == "\n") {
      out += run + character;
      run.clear();
      count = separator = after = 0;
      continue;
    }
    run += character;
    ++count;
    ++after;
    if (character == "\\" || character == "/") {
      separator = run.size();
      after = 0;
    }
    if (count <= longest) continue;
    // Too long: the line ends after the last separator, or before this character.
    const size_t end = separator ? separator : run.size() - bytes;
    out += run.substr(0, end) + "\n";
    run = run.substr(end);
    count = separator ? after : 1;
    // What stays behind lies after the last separator, so it holds none itself.
    separator = after = 0;
  }
  return out + run;
}

SaverArguments ParseSaverArguments(const std::vector<std::string>& arguments) {
  SaverArguments parsed;
  if (arguments.empty()) return parsed;
  const std::string& first = arguments[0];
  const char letter = first.size() >= 2 && (first[0] == '/' || first[0] == '-')
                          ? static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])))
                          : '\0';
  // Only a colon may follow the letter directly: "/p:12" passes, "/print" is unknown.
  if ((letter != 's' && letter != 'p' && letter != 'c') || (first.size() > 2 && first[2] != ':')) {
    parsed.error = "unknown switch '" + first + "'";
    return parsed;
  }
  parsed.mode = letter == 's'   ? SaverMode::FullScreen
                : letter == 'p' ? SaverMode::Preview
                                : SaverMode::Settings;
  // The window handle: after a colon in the same word, else the next word.
  const bool joined = first.size() > 2;
  const bool hasHandle = joined || arguments.size() > 1;
  // For "/p:123" the handle starts at index 3; a bare "/p:" gives an empty one, which ParseWhole
  // refuses.
  const std::string handle = joined ? first.substr(3) : hasHandle ? arguments[1] : "";
  unsigned long long window = 0;
  const bool valid = hasHandle && ParseWhole(handle, 10, window) && window != 0 &&
                     window <= static_cast<unsigned long long>(UINTPTR_MAX);
  // The order matters: /s refuses a handle before its validity counts, and /p fails on a missing
  // or a bad one, so the third test only ever speaks for /c. The window is stored only when every
  // test has passed.
  if (parsed.mode == SaverMode::FullScreen && hasHandle)
    parsed.error = "/s takes no window";
  else if (parsed.mode == SaverMode::Preview && !valid)
    parsed.error = "/p needs the preview window's handle, as /p HWND or /p:HWND";
  else if (hasHandle && !valid)
    parsed.error = "/c takes a window handle, not '" + handle + "'";
  else if (arguments.size() > (joined ? 1u : 2u))
    parsed.error = "too many arguments";
  else if (hasHandle)
    parsed.window = static_cast<uintptr_t>(window);
  return parsed;
}
