// The screensavers' command lines, as XScreenSaver and Windows give them.
#include "saver/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One command line with its expected outcome. Rows that expect an error leave target, window and
// folder unchecked, so the values they hold there are only fillers.
struct HackCase {
  std::vector<std::string> arguments;
  const char* environment;  // XSCREENSAVER_WINDOW, null when unset
  HackTarget target;
  unsigned long window;
  // Compared as text with the parsed folder; "" stands for a command line that names none.
  const char* folder;
  const char* error;  // a part of the error, or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HackCase. Without it a failing row would be shown as raw bytes. A null environment is replaced
// by "(unset)" because streaming a null char pointer is undefined; an empty one prints nothing
// after the equals sign, so the two can be told apart.
void PrintTo(const HackCase& c, std::ostream* out) {
  for (const auto& a : c.arguments) *out << a << ' ';
  *out << "XSCREENSAVER_WINDOW=" << (c.environment ? c.environment : "(unset)");
}

class HackArgumentsTest : public ::testing::TestWithParam<HackCase> {};

TEST_P(HackArgumentsTest, GivesTheWindowToDrawIn) {
  const HackCase& c = GetParam();
  const HackArguments parsed = ParseHackArguments(c.arguments, c.environment);
  // The first character decides which kind of row this is, so error must never be null. Only a
  // part of the message is looked for, which leaves its wording free to change around that part.
  if (*c.error) {
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    return;
  }
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.target, c.target);
  // For a root or own window the id means nothing to this test, so such rows do not pin its value.
  if (c.target == HackTarget::WindowId) {
    EXPECT_EQ(parsed.window, c.window);
  }
  EXPECT_EQ(parsed.folder, c.folder);
}

TEST(HackArguments, TakeTheSettingsOfXScreenSaversPage) {
  // As xscreensaver-settings writes the command with both boxes ticked.
  const HackArguments parsed = ParseHackArguments(
      {"--root", "--folder", "/srv/show", "--fill", "--view", "show"}, "0x600008");
  EXPECT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.fill);
  EXPECT_EQ(parsed.view, harness::View::Show);
  // The same call without --fill shows that the flag is off unless asked for, and that the view
  // follows its argument.
  const HackArguments plain = ParseHackArguments({"--root", "--view", "window"}, "0x600008");
  EXPECT_FALSE(plain.fill);
  EXPECT_EQ(plain.view, harness::View::Window);
}

// XScreenSaver's settings pick a file: its folder is the show's, "." for a bare name.
TEST(HackArguments, AFileNamesTheFolderItIsIn) {
  namespace fs = std::filesystem;
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that run after this one.
  const fs::path before = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / "zelvane-hack-folder-test";
  // Clears what an interrupted earlier run may have left under the same fixed name.
  fs::remove_all(scratch);
  fs::create_directories(scratch / "show");
  // The temporary stream is closed at the end of this statement, so the file exists on disk before
  // any lookup.
  std::ofstream(scratch / "show" / "quorl.frm") << "x";
  // The relative rows depend on this directory: "../show/quorl.frm" leads back to the file just
  // written, and "missing.frm" to nothing.
  fs::current_path(scratch / "show");
  const struct {
    std::string given, folder;
  } cases[] = {
      {"quorl.frm", "."},
      {"./quorl.frm", "."},
      {"../show/quorl.frm", "../show"},
      {(scratch / "show" / "quorl.frm").string(), (scratch / "show").string()},
      {(scratch / "show").string(), (scratch / "show").string()},
      {".", "."},
      {"missing.frm", "missing.frm"},  // left for chdir to name what is wrong
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HackShowFolder(c.given), c.folder) << c.given;
  // Has to come before the removal, since the working directory is still inside the folder to be
  // deleted.
  fs::current_path(before);
  fs::remove_all(scratch);
}

TEST(HackArguments, InstallAndUninstallTakeTheEntrysOptions) {
  const struct {
    std::vector<std::string> arguments;
    bool install, uninstall;
    const char* error;
  } cases[] = {
      {{"--install"}, true, false, ""},
      {{"-install", "--folder", "/srv/show", "--fill", "--view", "show"}, true, false, ""},
      {{"--uninstall"}, false, true, ""},
      {{"--install", "--uninstall"}, true, true, "do not go together"},
      {{"--uninstall", "--install"}, true, true, "do not go together"},
      {{"--install", "--view", "all"}, true, false, "not 'all'"},
  };
  for (const auto& c : cases) {
    const HackArguments parsed = ParseHackArguments(c.arguments, nullptr);
    // Reads the first argument unconditionally, so a row must hold at least one. The second is
    // added to tell apart rows that begin with the same switch.
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    if (*c.error) {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
      // The two flags are compared only in rows without an error.
      continue;
    }
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.install, c.install);
    EXPECT_EQ(parsed.uninstall, c.uninstall);
  }
  // The table above checks the two flags alone; this parse checks that the options given along
  // with --install are kept as well.
  const HackArguments options =
      ParseHackArguments({"--install", "--folder", "/srv/show", "--fill", "--view", "show"}, "7");
  EXPECT_EQ(options.folder, "/srv/show");
  EXPECT_TRUE(options.fill);
  EXPECT_EQ(options.view, harness::View::Show);
}

// A message box wraps at blanks only: a long folder name gets breaks of its own, after a folder
// separator where one is near, and a character of several bytes is never cut.
TEST(SaverBoxes, LongRunsAreBrokenForAMessageBox) {
  const std::string long80(80, 'a');
  // The limit is 10 for each row and applies to runs between blanks, not to whole lines, so the
  // first sentence stays as it is. In "C:\aaa\bbbbbb\cc" the break comes after the 7 characters of
  // "C:\aaa\", and the remaining 9 fit. Characters are counted, not bytes: nine a's and one
  // two-byte character make 11 bytes but stay on one line.
  const struct {
    std::string text, broken;
  } cases[] = {
      {"The show folder C:\\Shows cannot be opened.",
       "The show folder C:\\Shows cannot be opened."},
      {std::string(10, 'a'), std::string(10, 'a')},
      {std::string(11, 'a'), std::string(10, 'a') + "\na"},
      {std::string(25, 'a'), std::string(10, 'a') + "\n" + std::string(10, 'a') + "\naaaaa"},
      {"C:\\aaa\\bbbbbb\\cc", "C:\\aaa\\\nbbbbbb\\cc"},
      {"in C:\\aaa\\bbbbbb\\cc:", "in C:\\aaa\\\nbbbbbb\\cc:"},
      {"x " + std::string(12, 'b') + " y", "x " + std::string(10, 'b') + "\nbb y"},
      {std::string(9, 'a') + "\xC3\xA4\xC3\xA4", std::string(9, 'a') + "\xC3\xA4\n\xC3\xA4"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakLongRuns(c.text, 10), c.broken) << c.text;
  // No line of the result is longer than asked, and only breaks were added.
  const std::string path = "C:\\" + long80 + "\\" + long80 + "\\" + std::string(900, 'z');
  // The path has no blanks, so it is a single run of 1065 characters and the limit of 60 holds for
  // every line of the result. It is plain ASCII, so counting bytes below is the same as counting
  // characters.
  const std::string broken = BreakLongRuns(path, 60);
  size_t line = 0, longest = 0;
  std::string without;
  for (char c : broken) {
    // The break itself is not counted: the length restarts at 0 and the next character makes it 1.
    line = c == '\n' ? 0 : line + 1;
    longest = std::max(longest, line);
    if (c != '\n') without += c;
  }
  EXPECT_LE(longest, 60u);
  EXPECT_EQ(without, path);
}

using T = HackTarget;
// Ids are read as decimal or as hexadecimal with 0x: 0x600008 and 6291464 are the same window. An
// id in the environment is used even without --root, while an empty variable counts as unset. Zero
// is refused, and so is 0x100000000, the first value that does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Saver, HackArgumentsTest,
    ::testing::Values(
        // Tried out by hand: a window of its own.
        HackCase{{}, nullptr, T::OwnWindow, 0, "", ""},
        HackCase{{"-window"}, nullptr, T::OwnWindow, 0, "", ""},
        // As XScreenSaver starts it: --root, its window in the environment.
        HackCase{{"--root"}, "0x600008", T::WindowId, 0x600008, "", ""},
        HackCase{{"-root"}, nullptr, T::Root, 0, "", ""},
        HackCase{{}, "6291464", T::WindowId, 6291464, "", ""},
        HackCase{{"-root"}, "", T::Root, 0, "", ""},
        // An explicit window wins over XScreenSaver's, in either spelling and base.
        HackCase{{"-window-id", "0x1a00003"}, "0x600008", T::WindowId, 0x1a00003, "", ""},
        HackCase{{"--window-id", "27262979", "--root"}, nullptr, T::WindowId, 27262979, "", ""},
        HackCase{{"--root", "--folder", "/srv/show"}, "0x42", T::WindowId, 0x42, "/srv/show", ""},
        HackCase{{"--view", "window"}, nullptr, T::OwnWindow, 0, "", ""},
        HackCase{{"--view", "all"}, nullptr, T::OwnWindow, 0, "", "not 'all'"},
        HackCase{{"--view"}, nullptr, T::OwnWindow, 0, "", "needs a value"},
        // Mistakes are named.
        HackCase{{"-window-id"}, nullptr, T::OwnWindow, 0, "", "needs a value"},
        HackCase{{"-window-id", "0"}, nullptr, T::OwnWindow, 0, "", "not '0'"},
        HackCase{{"-window-id", "0x"}, nullptr, T::OwnWindow, 0, "", "not '0x'"},
        HackCase{{"-window-id", "-5"}, nullptr, T::OwnWindow, 0, "", "not '-5'"},
        HackCase{{"-window-id", "12abc"}, nullptr, T::OwnWindow, 0, "", "not '12abc'"},
        HackCase{{"-window-id", "0x100000000"}, nullptr, T::OwnWindow, 0, "", "not '0x1"},
        HackCase{{"--root"}, "screen", T::OwnWindow, 0, "", "XSCREENSAVER_WINDOW is not"},
        HackCase{{"--folder", ""}, nullptr, T::OwnWindow, 0, "", "-folder needs a folder"},
        HackCase{{"--fullscreen"}, nullptr, T::OwnWindow, 0, "", "unknown option '--fullscreen'"},
        HackCase{{"root"}, nullptr, T::OwnWindow, 0, "", "unknown option 'root'"}));

// One Windows command line, without the program name, and its expected outcome. As in HackCase,
// rows with an error leave the other expectations unchecked.
struct SaverCase {
  std::vector<std::string> arguments;
  SaverMode mode;
  uintptr_t window;
  const char* error;  // a part of the error, or "" for none
};

// Prints the row as it would be typed, so that a failure can be repeated by hand.
void PrintTo(const SaverCase& c, std::ostream* out) {
  *out << "zelvane.scr";
  for (const auto& a : c.arguments) *out << ' ' << a;
}

class SaverArgumentsTest : public ::testing::TestWithParam<SaverCase> {};

TEST_P(SaverArgumentsTest, GivesTheModeAndTheWindow) {
  const SaverCase& c = GetParam();
  const SaverArguments parsed = ParseSaverArguments(c.arguments);
  if (*c.error) {
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    return;
  }
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.mode, c.mode);
  // Checked in every row without an error, so a mode started without a handle must report 0 and
  // not a leftover value.
  EXPECT_EQ(parsed.window, c.window);
}

using M = SaverMode;
// A switch starts with a slash or a dash, in either case, and its handle follows a colon or comes
// as the next argument. The handle is optional for /c, required and not zero for /p, and refused
// for /s. It is decimal only, so 0x1f fails, while 4294967295, the largest 32-bit value, must come
// through whole. "/save" shows that the letter has to be the entire switch, not just its
// beginning.
INSTANTIATE_TEST_SUITE_P(
    Saver, SaverArgumentsTest,
    ::testing::Values(
        // A double-click, or "Install" from the file's menu, starts it without a switch.
        SaverCase{{}, M::Settings, 0, ""}, SaverCase{{"/c"}, M::Settings, 0, ""},
        SaverCase{{"/c:1312"}, M::Settings, 1312, ""},
        SaverCase{{"-C", "1312"}, M::Settings, 1312, ""}, SaverCase{{"/s"}, M::FullScreen, 0, ""},
        SaverCase{{"/S"}, M::FullScreen, 0, ""}, SaverCase{{"-s"}, M::FullScreen, 0, ""},
        SaverCase{{"/p", "66178"}, M::Preview, 66178, ""},
        SaverCase{{"/P:66178"}, M::Preview, 66178, ""},
        SaverCase{{"/p", "4294967295"}, M::Preview, 4294967295u, ""},
        SaverCase{{"/p"}, M::Preview, 0, "/p needs the preview window"},
        SaverCase{{"/p:"}, M::Preview, 0, "/p needs the preview window"},
        SaverCase{{"/p", "0"}, M::Preview, 0, "/p needs the preview window"},
        SaverCase{{"/p", "0x1f"}, M::Preview, 0, "/p needs the preview window"},
        SaverCase{{"/p", "12", "13"}, M::Preview, 0, "too many arguments"},
        SaverCase{{"/s", "12"}, M::FullScreen, 0, "/s takes no window"},
        SaverCase{{"/c:x"}, M::Settings, 0, "/c takes a window handle, not 'x'"},
        SaverCase{{"/a"}, M::Settings, 0, "unknown switch '/a'"},
        SaverCase{{"/save"}, M::Settings, 0, "unknown switch '/save'"},
        SaverCase{{"s"}, M::Settings, 0, "unknown switch 's'"},
        SaverCase{{"/"}, M::Settings, 0, "unknown switch '/'"}));

}  // namespace
