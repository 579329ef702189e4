// The whole show: timeline, message loop, failures, and the sample show's frames.
#include "show/show.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

#include "harness/harness.h"
#include "harness/show_files.h"
#include "harness/trace.h"
#include "platform/headless.h"
#include "show/state.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to its base; the name only groups the tests below into a suite of their own.
class WholeShow : public SampleShowFolder {};

// "Exception <class> in Modul <this program> bei <8 hex digits>.\n<message>."
std::regex Report(const std::string& className, const std::string& message) {
  // The message is spliced into the pattern as it stands, so callers must escape its dots. The
  // pattern is used with regex_match, which needs the whole report to fit, final newline included.
  return std::regex("Exception " + className + " in Modul zelvane-tests bei [0-9A-F]{8}\\.\n" +
                    message + "\n");
}

}  // namespace

TEST_F(WholeShow, TimelineTurnsRefillsFliesAndCloses) {
  struct Seen {
    int changes, lastPoint, phase;
  };
  // One entry is pushed per presented frame, copying the show's globals at that moment, because
  // later frames overwrite them.
  std::vector<Seen> seen;
  const ShowRun run = RunWholeShow(0, [&] {
    seen.push_back({ShapeChangeCount, LastPoint, MorphPhase});
  });
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report, "");
  // Fatal on purpose: the checks below index up to seen[1929], which a shorter run would not have.
  ASSERT_EQ(seen.size(), 1930u);
  // seen[f - 1] is frame f as presented, before its own turn.
  for (int turn = 1; turn <= 7; ++turn) {
    // For turn 1 this is 255: seen[254], frame 255, still counts 0 changes, and seen[255], frame
    // 256, counts 1. Turn 7 falls at frame 1785, when the points are already flying off.
    const size_t frame = static_cast<size_t>(255 * turn);
    EXPECT_EQ(seen[frame - 1].changes, turn - 1) << "frame " << frame;
    EXPECT_EQ(seen[frame].changes, turn) << "frame " << frame + 1;
    // The phase starts at 0 and climbs one a frame, so frame 255 shows 254. The next stretch runs
    // down from 255 at frame 256 to 1 at frame 510, and the directions keep alternating.
    EXPECT_EQ(seen[frame - 1].phase, turn % 2 ? 254 : 1);
  }
  EXPECT_EQ(seen[0].phase, 0);
  // Frame 1530 is the end of the sixth stretch (6 * 255). From there ten points go per frame: 399
  // frames later, at frame 1929, 4000 - 3990 leaves 10, and the last frame has none.
  EXPECT_EQ(seen[1529].lastPoint, 4000) << "frame 1530";
  EXPECT_EQ(seen[1530].lastPoint, 3990) << "frame 1531 flies";
  EXPECT_EQ(seen[1928].lastPoint, 10) << "frame 1929";
  EXPECT_EQ(seen[1929].lastPoint, 0) << "frame 1930 is the closing picture";
}

// Each shape stands alone where ShapeAloneFrame says: the morph at one end, that end holding the
// shape file's points (what the page shows for a shape it was given).
TEST_F(WholeShow, EachShapeStandsAloneAtItsFrame) {
  std::vector<std::string> shapes;
  // The tile sheet is one of the show's files but holds no points, so it has no frame of its own
  // to stand in.
  for (const char* name : ShowFiles)
    if (std::strcmp(name, ShowTileFile) != 0) shapes.push_back(name);
  // The defaults fail the checks after the run, so a shape whose frame never comes up cannot pass
  // unnoticed.
  struct Alone {
    long frame = 0;
    int phase = -1;
    bool matches = false;
  };
  std::vector<Alone> alone(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) alone[i].frame = ShapeAloneFrame(shapes[i].c_str());
  long frame = 0;
  const ShowRun run = RunWholeShow(0, [&] {
    // Counted up before the comparison, so the first presented frame is 1, the numbering
    // ShapeAloneFrame uses.
    ++frame;
    for (size_t i = 0; i < shapes.size(); ++i) {
      if (alone[i].frame != frame) continue;
      alone[i].phase = MorphPhase;
      // One static buffer serves each load; it is filled and compared within the same callback, so
      // nothing of it is needed later.
      static PointSet file;
      LoadShape(file, shapes[i].c_str());
      // At phase 255 the picture is wholly ShapeA, at 0 wholly ShapeB. A phase in between would
      // also pick ShapeB here, which is why the phase is checked separately after the run.
      const PointSet& shown = MorphPhase == 255 ? ShapeA : ShapeB;
      alone[i].matches = std::memcmp(&file, &shown, sizeof file) == 0;
    }
  });
  ASSERT_EQ(run.exitCode, 0);
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i] + " at frame " + std::to_string(alone[i].frame));
    // 0 is the answer for a name that is not a shape of the show, as the last two checks confirm,
    // and the frame counter never takes that value.
    EXPECT_GT(alone[i].frame, 0);
    EXPECT_TRUE(alone[i].phase == 0 || alone[i].phase == 255) << alone[i].phase;
    EXPECT_TRUE(alone[i].matches);
  }
  EXPECT_EQ(ShapeAloneFrame("01.bmp"), 0);
  EXPECT_EQ(ShapeAloneFrame("holiday.frm"), 0);
}

TEST_F(WholeShow, MatchesTheRecordedTrace) {
  const ShowRun run = RunWholeShow();
  std::string joined;
  // The newline goes after each line, the last included, so the recorded file must end with one
  // too.
  for (const std::string& line : run.lines) joined += line + "\n";
  EXPECT_EQ(joined, ReadText(fs::path(ZELVANE_TEST_DATA) / "sample-trace.txt"));
}

// The observer copied before the run (as RunShow's callers do) and asked for a few frames only:
// each line carries its own frame's background, and false from the taker stops the run there.
TEST_F(WholeShow, TraceObserverTracesTheWantedFramesAndStopsWhenTold) {
  std::vector<std::string> recorded;
  {
    std::istringstream in(ReadText(fs::path(ZELVANE_TEST_DATA) / "sample-trace.txt"));
    for (std::string line; std::getline(in, line);) recorded.push_back(line);
  }
  // The expected lines are looked up as recorded[n - 1] for frames up to 1930, so a short
  // recording has to stop the test here.
  ASSERT_EQ(recorded.size(), 1930u);
  struct Case {
    // Left empty, the observer's own choice of frames stays in place, and it takes them all from
    // frame 1 on.
    std::vector<long> wanted;
    size_t stopAfter;  // lines taken before the taker says stop; 0: never
    std::vector<long> traced;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0, {1, 2, 3}},
      {{5, 255, 256, 1930}, 0, {5, 255, 256, 1930}},
      {{}, 3, {1, 2, 3}},
      {{7, 9, 11, 13}, 2, {7, 9}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    harness::FrameObserver observer = harness::TraceObserver([&](const std::string& line) {
      lines.push_back(line);
      // False comes with the line that reaches the limit: with stopAfter 2 the lines for frames 7
      // and 9 are kept, and 11 and 13 are never traced.
      return c.stopAfter == 0 || lines.size() < c.stopAfter;
    });
    if (!c.wanted.empty())
      observer.wants = [&](long n) {
        return std::find(c.wanted.begin(), c.wanted.end(), n) != c.wanted.end();
      };
    const harness::FrameObserver copy = observer;
    // Emptying the original proves that the copy carries all it needs and does not lean on the
    // object it was made from.
    observer = {};
    EXPECT_EQ(harness::RunShow({}, copy).code, 0);
    // The queue outlives a run, so what is left in it must go before the next case starts.
    headless::ClearMessages();
    std::vector<std::string> expected;
    for (long n : c.traced) expected.push_back(recorded[static_cast<size_t>(n - 1)]);
    EXPECT_EQ(lines, expected) << "from frame " << c.traced.front();
  }
}

TEST_F(WholeShow, KitTracePrintsEveryFrame) {
  const std::string command = std::string(ZELVANE_KIT) + " trace > out.txt 2> err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText("out.txt"), ReadText(fs::path(ZELVANE_TEST_DATA) / "sample-trace.txt"));
  EXPECT_EQ(ReadText("err.txt"), "");

  const std::string limited = std::string(ZELVANE_KIT) + " trace --frames 3 > three.txt";
  ASSERT_EQ(std::system(limited.c_str()), 0);
  const std::string three = ReadText("three.txt");
  EXPECT_EQ(three, ReadText("out.txt").substr(0, three.size()));
  // The prefix comparison above would also hold for an empty or shorter output; the count pins it
  // to three whole lines.
  EXPECT_EQ(std::count(three.begin(), three.end(), '\n'), 3);

  // Has to follow the successful runs above, which need this file. It stays missing for the rest
  // of the test.
  fs::remove("quorl.frm");
  const int status =
      std::system((std::string(ZELVANE_KIT) + " trace > none.txt 2> err.txt").c_str());
  // std::system hands back a wait status, not the exit code itself, so a nonzero code must be
  // unpacked before it is compared.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadText("none.txt"), "");
  EXPECT_TRUE(
      std::regex_match(ReadText("err.txt"),
                       std::regex("Exception EInOutError in Modul zelvane-kit bei [0-9A-F]{8}\\.\n"
                                  "Datei nicht gefunden\\.\n"
                                  "zelvane-kit trace: the show file 'quorl\\.frm' in .* is "
                                  "missing; run the kit in a folder that holds the seven show "
                                  "files, such as .*\n")));

  // Bad options end with 2, a failed show with 1. As quorl.frm is still gone, a 2 also shows that
  // the options are refused before the show tries its files.
  for (const char* bad : {"--frames 0", "--frames x", "--frames", "--bogus"}) {
    const int code =
        std::system((std::string(ZELVANE_KIT) + " trace " + bad + " 2> /dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(code), 2) << bad;
  }
}

// Every driver's sentence after a failed run (the kit's line, the players' boxes, the hack's
// line) comes from the run's outcome: the file its readers refuse, or only the folder.
TEST_F(WholeShow, FailureSentenceNamesTheRefusedFileAndItsFolder) {
  struct Case {
    const char* remove;  // "*" for all seven
    const char* write;   // written with three bytes, an odd number
    const char* sentence;
  };
  const Case cases[] = {
      {nullptr, nullptr, ""},
      {"*", nullptr,
       "none of the seven show files (quorl.frm, 1.frm, 01.bmp, kreis.frm, c64.frm, kreis2.frm, "
       "mirevan.frm) is in this folder"},
      // One of them there, though it is not the first the show reads: that one is missing.
      {"*", "kreis2.frm", "the show file 'quorl.frm' in this folder is missing"},
      {"quorl.frm", nullptr, "the show file 'quorl.frm' in this folder is missing"},
      {"01.bmp", nullptr, "the show file '01.bmp' in this folder is missing or cannot be read"},
      {"mirevan.frm", nullptr, "the show file 'mirevan.frm' in this folder is missing"},
      {nullptr, "kreis2.frm",
       "the show file 'kreis2.frm' in this folder is empty or has an odd number of bytes"},
  };
  for (const Case& c : cases) {
    // Puts back what the case before removed or overwrote, so that each starts from the full
    // sample show.
    CopySampleShow();
    for (const char* name : ShowFiles)
      if (c.remove && (!std::strcmp(c.remove, "*") || !std::strcmp(c.remove, name)))
        fs::remove(name);
    // Comes after the removal, so the case with "*" and kreis2.frm leaves a folder holding just
    // that one file.
    if (c.write) Write(c.write, {1, 2, 3});
    ::testing::internal::CaptureStderr();
    const harness::Outcome outcome = harness::RunShow({}, {});
    ::testing::internal::GetCapturedStderr();
    headless::ClearMessages();
    EXPECT_EQ(harness::FailureSentence(outcome, "this folder"), c.sentence);
  }
  // An outcome with a failing code but no file to blame gets the general sentence, with only the
  // folder named.
  harness::Outcome other;
  other.code = 1;
  EXPECT_EQ(harness::FailureSentence(other, "/shows"), "the show failed in /shows");
}

TEST_F(WholeShow, FailuresEndWithTheReportAfterThePresentedFrames) {
  struct Case {
    const char* remove;
    // Frames presented before the failure. The first three files are needed before anything is
    // drawn; a later shape is read only when its turn comes, hence multiples of 255: kreis.frm at
    // the first turn, c64.frm at the second, mirevan.frm at the fourth.
    size_t frames;
    const char* className;
    const char* message;
  };
  for (const Case c :
       {Case{"quorl.frm", 0, "EInOutError", "Datei nicht gefunden\\."},
        Case{"1.frm", 0, "EInOutError", "Datei nicht gefunden\\."},
        Case{"01.bmp", 0, "EFOpenError", "Datei 01\\.bmp kann nicht geöffnet werden\\."},
        Case{"kreis.frm", 255, "EInOutError", "Datei nicht gefunden\\."},
        Case{"c64.frm", 510, "EInOutError", "Datei nicht gefunden\\."},
        Case{"mirevan.frm", 1020, "EInOutError", "Datei nicht gefunden\\."}}) {
    CopySampleShow();
    fs::remove(c.remove);
    const ShowRun run = RunWholeShow();
    EXPECT_EQ(run.exitCode, 1) << c.remove;
    EXPECT_EQ(run.lines.size(), c.frames) << c.remove;
    EXPECT_TRUE(std::regex_match(run.report, Report(c.className, c.message)))
        << c.remove << ": " << run.report;
  }
  CopySampleShow();
  Write("kreis2.frm", {1, 2, 3});
  const ShowRun odd = RunWholeShow();
  // kreis2.frm is read at the third turn, 3 * 255 = 765 frames in. It is found, but its odd length
  // makes the read run past its end, so the message differs from that of a missing file.
  EXPECT_EQ(odd.lines.size(), 765u);
  EXPECT_TRUE(std::regex_match(odd.report,
                               Report("EInOutError", "Versuch hinter dem Dateiende zu lesen\\.")));
}

TEST_F(WholeShow, SheetThatIsNotABitmapGivesBlackTiles) {
  // The file exists and can be opened, so unlike a missing sheet it does not end the show.
  Write("01.bmp", {'n', 'o', 'p', 'e'});
  const ShowRun run = RunWholeShow();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.size(), 1930u);
  // The background as a 640 x 480 picture of one byte a pixel, all zero; its checksum is what a
  // trace line should carry.
  const std::vector<uint8_t> zeros(640 * 480, 0);
  char background[16];
  // The spaces on both sides make the search match a whole column, not digits inside a longer one.
  // With eight digits and the terminator this takes 11 of the 16 bytes.
  std::snprintf(background, sizeof background, " %08lx ",
                crc32(crc32(0L, Z_NULL, 0), zeros.data(), static_cast<uInt>(zeros.size())));
  EXPECT_NE(run.lines[5].find(background), std::string::npos) << run.lines[5];
}

TEST_F(WholeShow, OneMessagePerPassAndQuitAfterItsFrame) {
  const platform::Message paint{nullptr, platform::MessagePaint, 0, 0};
  const platform::Message quit{nullptr, platform::MessageQuit, 0, 0};
  for (int i = 0; i < 3; ++i) headless::QueueMessage(paint);
  headless::QueueMessage(quit);
  // Queued behind the quit, so it must not bring a fifth frame. Were the queue emptied in a single
  // pass, the quit would be met at once and only one frame drawn.
  headless::QueueMessage(paint);
  const ShowRun run = RunWholeShow();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines.size(), 4u) << "three paint passes, then the quit pass still draws";
}

TEST_F(WholeShow, PaintAndEraseAreSwallowedAndOthersGoOn) {
  // The count runs on across calls, so the checks compare against its value at the start.
  const long before = headless::DefaultHandlingCount();
  EXPECT_EQ(ShowWindowProc(&ShowWindowHandle, platform::MessagePaint, 0, 0), 0);
  EXPECT_EQ(ShowWindowProc(&ShowWindowHandle, platform::MessageEraseBackground, 0, 0), 0);
  EXPECT_EQ(headless::DefaultHandlingCount(), before) << "paint and erase never reach it";
  EXPECT_EQ(ShowWindowProc(&ShowWindowHandle, 0x0200, 0, 0), 0);
  EXPECT_EQ(headless::DefaultHandlingCount(), before + 1) << "a mouse move goes on to it";
}

TEST_F(WholeShow, DestroyEndsTheProcessAtOnce) {
  for (uint32_t message : {platform::MessageDestroy, platform::MessageClose}) {
    // The block runs in a child process, whose exit code tells what happened: 0 when the message
    // ended the process, 9 when a third frame was still shown, 8 when RunShow returned.
    EXPECT_EXIT(
        {
          harness::FrameObserver observer;
          observer.shown = [&](const harness::FrameShown& frame) {
            // Queued while frame 2 is being reported, so the loop meets it on the next pass,
            // before frame 3 could be shown.
            if (frame.number == 2)
              headless::QueueMessage(platform::Message{ShowWindowHandle, message, 0, 0});
            if (frame.number == 3) std::_Exit(9);  // a frame after it ran
            return true;
          };
          harness::RunShow({}, observer);
          std::_Exit(8);
        },
        ::testing::ExitedWithCode(0), "");
  }
}
