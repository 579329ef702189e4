// The players' keys and pointer, in one table: which key or pointer input does what, and its
// words in every help text (play --help, the man page, the page's key help, the README's line).
// The viewers only name their system's keys (viewer::Event::key); what a name does is here.
#pragma once

#include <string>

#include "platform/viewer.h"

namespace player {

enum class Action {
  None,
  Pause,       // pauses, or resumes
  StepOn,      // the next frame, paused
  StepBack,    // the frame before, paused (the show runs again up to it)
  Restart,     // from the first frame
  Fullscreen,  // full screen on or off
  Escape,      // leaves full screen, else quits (on a page: pauses)
  Quit,        // quits (on a page, which cannot quit: leaves full screen and pauses)
  // Only on a page: what Escape and q do there.
  LeaveOrPause,
  LeaveAndPause,
};

// Where the input comes: a player's own window, or a web page (which cannot quit).
enum class Where { Window, Page };

// What the event does where it comes; Action::None for what the table does not bind (pointer
// moves, other keys, a key held down that acts once).
Action ActionOf(const viewer::Event& event, Where where);

// The table's help: one sentence ("Space or a click pauses and resumes, ..."), as the README and
// the page's key help give it; and one line per action for a --help text, each indented by two.
std::string KeySentence(Where where);
std::string KeyLines(Where where);

// The inputs that do `action` there, as help texts name them ("F11, Alt+Enter or f"); empty for
// none.
std::string InputsOf(Action action, Where where);

// The inputs bound there, as the table names them ("Space", "Alt+Enter", "click"), one a line.
std::string BoundInputs(Where where);

// The action's name for the page ("pause", "step-on", ...).
const char* ActionName(Action action);

}  // namespace player
