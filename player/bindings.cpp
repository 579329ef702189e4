/*
 * Turns viewer events into actions and words the same bindings for help texts and a page. Both
 * paths read one constant table: an event becomes an input name that is compared with the rows,
 * while the help functions group the rows by action and join their names with the action's words.
 * Nothing here keeps state between calls, so they may come in any order.
 */
#include "player/bindings.h"

#include <algorithm>
#include <vector>

namespace player {
namespace {

// A key by the viewers' name for it (viewer.h), "Alt+" before it when Alt is held; "click" for a
// click or a tap, "close" for the window closed.
struct Binding {
  const char* input;
  Action window;  // what it does in a player's window
  Action page;    // and on a page, where that differs
  bool once;      // held down, it acts once
};

// The first row whose name matches exactly decides, so a second row with the same name would never
// act. Row order is also the order of the help texts.
constexpr Binding Bindings[] = {
    {"Space", Action::Pause, Action::Pause, true},
    {"click", Action::Pause, Action::Pause, false},
    {"Right", Action::StepOn, Action::StepOn, false},
    {"Left", Action::StepBack, Action::StepBack, false},
    {"Home", Action::Restart, Action::Restart, false},
    {"F11", Action::Fullscreen, Action::Fullscreen, true},
    {"Alt+Enter", Action::Fullscreen, Action::Fullscreen, true},
    {"f", Action::Fullscreen, Action::Fullscreen, true},
    {"Escape", Action::Escape, Action::LeaveOrPause, false},
    // A page cannot quit: what quits a player pauses it.
    {"q", Action::Quit, Action::LeaveAndPause, false},
    {"close", Action::Quit, Action::None, false},
};

struct Words {
  Action action;
  const char* name;  // for the page
  const char* help;
};

constexpr Words ActionWords[] = {
    {Action::None, "none", ""},
    {Action::Pause, "pause", "pauses and resumes"},
    {Action::StepOn, "step-on", "shows the next frame, pausing"},
    {Action::StepBack, "step-back", "shows the frame before, pausing"},
    {Action::Restart, "restart", "starts again"},
    {Action::Fullscreen, "fullscreen", "switches full screen on and off"},
    {Action::Escape, "escape", "leaves full screen or quits"},
    {Action::Quit, "quit", "quits"},
    {Action::LeaveOrPause, "leave-or-pause", "leaves full screen or pauses"},
    {Action::LeaveAndPause, "leave-and-pause", "leaves full screen and pauses"},
};

const Words& WordsOf(Action action) {
  for (const Words& w : ActionWords)
    if (w.action == action) return w;
  // An action without a row gets the words of the first one, so None has to stay there.
  return ActionWords[0];
}

// An input as help texts name it.
std::vector<const char*> Shown(const char* input) {
  const std::string name = input;
  if (name == "click") return {"a click", "a tap"};
  if (name == "close") return {"closing the window"};
  return {input};
}

// The table's inputs grouped by what they do, in the table's order.
struct Group {
  Action action;
  std::string inputs;  // "F11, Alt+Enter or f"
};

std::vector<Group> Groups(Where where) {
  std::vector<Group> groups;
  // names[i] belongs to groups[i]; the two must grow together.
  std::vector<std::vector<const char*>> names;
  for (const Binding& b : Bindings) {
    const Action action = where == Where::Page ? b.page : b.window;
    if (action == Action::None) continue;
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.action == action; });
    if (at == groups.end()) {
      groups.push_back({action, ""});
      names.emplace_back();
      // push_back may move the elements, which leaves the old iterator invalid.
      at = groups.end() - 1;
    }
    for (const char* shown : Shown(b.input))
      names[static_cast<size_t>(at - groups.begin())].push_back(shown);
  }
  // Joined only once each list is complete, as the last separator depends on its length: of three
  // names, the second follows ", " and the third " or ".
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::vector<const char*>& list = names[g];
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) groups[g].inputs += i + 1 == list.size() ? " or " : ", ";
      groups[g].inputs += list[i];
    }
  }
  return groups;
}

}  // namespace

Action ActionOf(const viewer::Event& event, Where where) {
  std::string input;
  switch (event.kind) {
    case viewer::Event::Close:
      input = "close";
      break;
    case viewer::Event::Click:
      input = "click";
      break;
    case viewer::Event::PointerMove:
      return Action::None;
    case viewer::Event::KeyDown:
      // Alt is part of the name, so Alt+f matches no row and does nothing.
      input = (event.alt ? "Alt+" : "") + event.key;
      break;
  }
  for (const Binding& b : Bindings) {
    if (input != b.input) continue;
    // Without this, holding Space would flip the pause at every repeat; Left and Right go on
    // stepping.
    if (b.once && event.repeat) return Action::None;
    return where == Where::Page ? b.page : b.window;
  }
  return Action::None;
}

std::string KeySentence(Where where) {
  std::string text;
  for (const Group& g : Groups(where))
    text += (text.empty() ? "" : "; ") + g.inputs + " " + WordsOf(g.action).help;
  return text + ".";
}

std::string KeyLines(Where where) {
  const std::vector<Group> groups = Groups(where);
  size_t width = 0;
  // The longest inputs set the column: at a width of 23, "F11, Alt+Enter or f" with its 19
  // characters gets 23 + 2 - 19 = 6 spaces.
  for (const Group& g : groups) width = std::max(width, g.inputs.size());
  std::string text;
  for (const Group& g : groups)
    text += "  " + g.inputs + std::string(width + 2 - g.inputs.size(), ' ') +
            WordsOf(g.action).help + "\n";
  return text;
}

// None gives an empty string too, since Groups leaves it out.
std::string InputsOf(Action action, Where where) {
  for (const Group& g : Groups(where))
    if (g.action == action) return g.inputs;
  return "";
}

std::string BoundInputs(Where where) {
  std::string text;
  for (const Binding& b : Bindings)
    if ((where == Where::Page ? b.page : b.window) != Action::None)
      text += std::string(b.input) + "\n";
  return text;
}

// The pointer is to a string literal, so it stays valid and the caller frees nothing.
const char* ActionName(Action action) {
  return WordsOf(action).name;
}

}  // namespace player
