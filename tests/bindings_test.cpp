// The players' keys and pointer: what each input does in a player's window and on a page, and
// the README's and the kit guide's key line, which must say what the table says.
#include "player/bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures.h"

namespace {

using player::Action;
using player::Where;

// One input and the action expected from it in a player's window and on a page. The two answers
// differ for Escape, q and closing the window; every other row gives the same action twice.
struct InputCase {
  viewer::Event::Kind kind;
  const char* key;
  bool alt, repeat;
  Action window, page;
};

// clang-format off
const InputCase InputCases[] = {
    {viewer::Event::KeyDown, "Space", false, false, Action::Pause, Action::Pause},
    {viewer::Event::KeyDown, "Space", false, true, Action::None, Action::None},  // held: once
    {viewer::Event::Click, "", false, false, Action::Pause, Action::Pause},
    {viewer::Event::KeyDown, "Right", false, false, Action::StepOn, Action::StepOn},
    {viewer::Event::KeyDown, "Right", false, true, Action::StepOn, Action::StepOn},  // steps on
    {viewer::Event::KeyDown, "Left", false, true, Action::StepBack, Action::StepBack},
    {viewer::Event::KeyDown, "Home", false, false, Action::Restart, Action::Restart},
    {viewer::Event::KeyDown, "F11", false, false, Action::Fullscreen, Action::Fullscreen},
    {viewer::Event::KeyDown, "F11", false, true, Action::None, Action::None},
    {viewer::Event::KeyDown, "f", false, false, Action::Fullscreen, Action::Fullscreen},
    {viewer::Event::KeyDown, "Enter", true, false, Action::Fullscreen, Action::Fullscreen},
    {viewer::Event::KeyDown, "Enter", true, true, Action::None, Action::None},
    {viewer::Event::KeyDown, "Enter", false, false, Action::None, Action::None},
    {viewer::Event::KeyDown, "f", true, false, Action::None, Action::None},  // Alt+f: the menus'
    {viewer::Event::KeyDown, "Left", true, false, Action::None, Action::None},  // a browser's back
    {viewer::Event::KeyDown, "Escape", false, false, Action::Escape, Action::LeaveOrPause},
    {viewer::Event::KeyDown, "q", false, false, Action::Quit, Action::LeaveAndPause},
    {viewer::Event::KeyDown, "Q", false, false, Action::None, Action::None},  // not a key's name
    {viewer::Event::KeyDown, "", false, false, Action::None, Action::None},
    {viewer::Event::PointerMove, "", false, false, Action::None, Action::None},
    {viewer::Event::Close, "", false, false, Action::Quit, Action::None},
};
// clang-format on

TEST(Bindings, EachInputDoesWhatTheTableSaysInAWindowAndOnAPage) {
  for (const InputCase& c : InputCases) {
    // A fresh event per row, so no key, Alt or repeat state carries over from the row before.
    viewer::Event event;
    event.kind = c.kind;
    event.key = c.key;
    event.alt = c.alt;
    event.repeat = c.repeat;
    // Names the failing row, for example Alt+Enter with its kind and "held", since the two checks
    // alone would show only the actions.
    SCOPED_TRACE(std::string(c.alt ? "Alt+" : "") + c.key + " kind " + std::to_string(c.kind) +
                 (c.repeat ? " held" : ""));
    EXPECT_EQ(player::ActionOf(event, Where::Window), c.window);
    EXPECT_EQ(player::ActionOf(event, Where::Page), c.page);
  }
}

// Runs of spaces and line breaks as one space.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n';
    // Drops a space at the very start or after another space, so "a \n  b\n" becomes "a b " with
    // one space left at the end. Tabs and carriage returns pass through unchanged.
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

TEST(Bindings, TheReadmeAndTheKitGuideGiveTheTablesKeys) {
  const std::string line = "The player's keys: " + player::KeySentence(Where::Window);
  for (const char* file : {"README.md", "docs/kit.md"}) {
    SCOPED_TRACE(file);
    // The documents may wrap the sentence anywhere between words; folding the text lets one search
    // find it, as long as KeySentence itself has single spaces and no line breaks.
    const std::string text = OneLine(ReadText(std::string(ZELVANE_ASSETS) + "/../" + file));
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(Bindings, ThePageGuideGivesThePagesKeys) {
  // Pages have their own sentence because some inputs act differently there, so a change to its
  // wording needs docs/web.md changed with it.
  const std::string line = "The page's keys: " + player::KeySentence(Where::Page);
  const std::string text = OneLine(ReadText(std::string(ZELVANE_ASSETS) + "/../docs/web.md"));
  EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(Bindings, APageSaysItCannotQuitAndNamesNoWindowToClose) {
  const std::string page = player::KeySentence(Where::Page);
  // On a page q maps to LeaveAndPause and Close to None, so words about quitting or closing a
  // window would promise something that no input does.
  EXPECT_EQ(page.find("quits"), std::string::npos) << page;
  EXPECT_EQ(page.find("closing the window"), std::string::npos) << page;
  EXPECT_NE(page.find("q leaves full screen and pauses"), std::string::npos) << page;
  // Every action's words in a help text once, in the table's order.
  const std::string lines = player::KeyLines(Where::Window);
  // The text must start with this line: a match further down gives another position, no match
  // gives npos, and both fail.
  EXPECT_EQ(lines.find("  Space, a click or a tap  pauses and resumes\n"), 0u) << lines;
}

}  // namespace
