// zelvane-kit under an attacker's or an unlucky user's conditions: outputs that are links, pipes,
// devices or standard output, writers racing for one file, interruptions, too little memory or
// too few processes, picture bombs, closed descriptors, full or vanished standard output, named
// pipes as inputs and an ffmpeg that stops reading. Each family is one table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "kit/exit_codes.h"
#include "pictures/pictures.h"
#include "show/show.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whole pictures compared without printing them.
#define EXPECT_SAME_BYTES(a, b) \
  EXPECT_TRUE((a) == (b)) << (a).size() << " bytes, not " << (b).size()

long Lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

bool IsLink(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

class KitRobustness : public SampleShowFolder {
 protected:
  // The PNG `frame N` writes, made once per test into a plain new file.
  std::string Reference(int frame) {
    const std::string name = "ref-" + std::to_string(frame) + ".png";
    if (!fs::exists(name)) {
      EXPECT_EQ(RunKit({"frame", std::to_string(frame), name}).code, 0);
    }
    return ReadText(name);
  }
};

// --- outputs -----------------------------------------------------------------------------------

struct OutputCase {
  const char* what;
  std::function<void()> prepare;
  std::string out;  // the OUT given to `frame 3`
  int code;
  std::function<void(const KitResult& run, const std::string& reference)> check;
};

TEST_F(KitRobustness, EachKindOfOutputIsWrittenAsTheHelpSays) {
  const std::string reference = Reference(3);
  const bool root = geteuid() == 0;
  const std::string longName = std::string(251, 'n') + ".png";  // 255 characters, the most
  // A device node of our own where we may make one (root); otherwise the system's.
  const std::string null = root ? "null" : "/dev/null", full = root ? "full" : "/dev/full";
  const OutputCase cases[] = {
      {"a new file", nullptr, "new.png", 0,
       [](const KitResult&, const std::string& ref) {
         EXPECT_SAME_BYTES(ReadText("new.png"), ref);
       }},
      {"an existing file keeps its mode",
       [] {
         std::ofstream("old.png") << "old";
         fs::permissions("old.png",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       "old.png", 0,
       [](const KitResult&, const std::string& ref) {
         EXPECT_SAME_BYTES(ReadText("old.png"), ref);
         EXPECT_EQ(fs::status("old.png").permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
      {"a link planted under the old fixed temporary name is left alone",
       [] {
         std::ofstream("victim.txt") << "keep me";
         fs::create_symlink("victim.txt", "planted.png.part");
       },
       "planted.png", 0,
       [](const KitResult&, const std::string& ref) {
         EXPECT_EQ(ReadText("victim.txt"), "keep me");
         EXPECT_SAME_BYTES(ReadText("planted.png"), ref);
         fs::remove("planted.png.part");
       }},
      {"a link to a file: the target is replaced, the link stays",
       [] {
         std::ofstream("target.png") << "old";
         fs::create_symlink("target.png", "link.png");
       },
       "link.png", 0,
       [](const KitResult&, const std::string& ref) {
         EXPECT_TRUE(IsLink("link.png"));
         EXPECT_SAME_BYTES(ReadText("target.png"), ref);
       }},
      {"a link to nothing is refused", [] { fs::create_symlink("nowhere.png", "dangling.png"); },
       "dangling.png", 3,
       [](const KitResult& run, const std::string&) {
         EXPECT_NE(run.err.find("'dangling.png': it is a link to a file that does not exist"),
                   std::string::npos)
             << run.err;
         EXPECT_FALSE(fs::exists("nowhere.png"));
       }},
      {"standard output", nullptr, "-", 0,
       [](const KitResult& run, const std::string& ref) { EXPECT_SAME_BYTES(run.out, ref); }},
      {"standard output by its name, into the file the shell opened", nullptr, "/dev/stdout", 0,
       [](const KitResult& run, const std::string& ref) { EXPECT_SAME_BYTES(run.out, ref); }},
      {"a device is written, not replaced",
       [&] {
         if (root) {
           ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         }
       },
       null, 0,
       [&](const KitResult&, const std::string&) {
         EXPECT_TRUE(fs::is_character_file(null));
         EXPECT_FALSE(IsLink(null));
       }},
      {"a full device fails the command",
       [&] {
         if (root) {
           ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
         }
       },
       full, 3,
       [&](const KitResult& run, const std::string&) {
         EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
         EXPECT_TRUE(fs::is_character_file(full));
       }},
      {"a name of 255 characters", nullptr, longName, 0,
       [&](const KitResult&, const std::string& ref) {
         EXPECT_SAME_BYTES(ReadText(longName), ref);
       }},
      {"a folder is refused", [] { fs::create_directory("folder.png"); }, "folder.png", 3,
       [](const KitResult& run, const std::string&) {
         EXPECT_NE(run.err.find("'folder.png': it is a folder"), std::string::npos) << run.err;
       }},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare) c.prepare();
    if (HasFatalFailure()) return;
    const KitResult run = RunKit({"frame", "3", c.out});
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(Lines(run.err), c.code == 0 ? 0 : 1) << run.err;
    c.check(run, reference);
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

TEST_F(KitRobustness, ANamedPipeOutputIsStreamedAndStaysAPipe) {
  const std::string reference = Reference(3);
  ASSERT_EQ(mkfifo("pipe.png", 0644), 0);
  std::string got;
  std::thread reader([&] { got = ReadText("pipe.png"); });
  const KitResult run = RunKit({"frame", "3", "pipe.png"});
  if (run.code != 0) {
    // Let the reader go whatever happened.
    const int writer = open("pipe.png", O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  reader.join();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::is_fifo("pipe.png"));
  EXPECT_SAME_BYTES(got, reference);
  // Standard output through its link, when it is a pipe: a stream, so PNG without an extension.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string piped;
  std::thread drain([&] {
    char buffer[65536];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, n);
  });
  KitLaunch launch;
  launch.arguments = {"frame", "3", "/dev/stdout"};
  launch.outputDescriptor = ends[1];
  const KitResult linked = RunKit(launch);
  close(ends[1]);
  drain.join();
  close(ends[0]);
  EXPECT_EQ(linked.code, 0) << linked.err;
  EXPECT_SAME_BYTES(piped, reference);
}

TEST_F(KitRobustness, EveryCommandWritesThroughTheSameOutputs) {
  Reference(3);
  // Each command's output, to standard output and through a link; the outputs are non-empty
  // and the link stays one.
  const std::vector<std::vector<std::string>> commands = {
      {"frame", "3"},
      {"shape", "preview", "1.frm"},
      {"shape", "from-image", "ref-3.png"},
  };
  for (const auto& command : commands) {
    for (const std::string out : {"-", "linked"}) {
      SCOPED_TRACE(command[0] + " " + command[command.size() - 1] + " to " + out);
      if (out == "linked") {
        fs::remove("made");
        fs::remove("linked");
        std::ofstream("made") << "";
        fs::create_symlink("made", "linked");
        if (command[0] != "shape" || command[1] != "from-image") {
          // Pictures go by the name's extension.
          fs::remove("linked");
          fs::create_symlink("made", "linked.png");
        }
      }
      auto arguments = command;
      arguments.push_back(out == "linked" && fs::is_symlink("linked.png") ? "linked.png" : out);
      const KitResult run = RunKit(arguments);
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_FALSE((out == "-" ? run.out : ReadText("made")).empty());
      if (out == "linked") {
        EXPECT_TRUE(IsLink(arguments.back()));
      }
      fs::remove("linked.png");
      EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
    }
  }
}

TEST_F(KitRobustness, WritersRacingForOneFileLeaveOneWholePicture) {
  const std::vector<std::string> references = {Reference(3), Reference(4), Reference(5),
                                               Reference(6)};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> writers;
    std::vector<int> codes(references.size(), -1);
    for (size_t i = 0; i < references.size(); ++i)
      writers.emplace_back([&, i] {
        KitLaunch launch;
        launch.arguments = {"frame", std::to_string(3 + i), "same.png"};
        launch.output = launch.errors = "";  // nothing to share between the writers
        codes[i] = RunKit(launch).code;
      });
    for (std::thread& w : writers) w.join();
    for (int code : codes) EXPECT_EQ(code, 0);
    const std::string result = ReadText("same.png");
    EXPECT_NE(std::find(references.begin(), references.end(), result), references.end())
        << "round " << round << ": " << result.size() << " bytes that no writer wrote";
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

TEST_F(KitRobustness, InterruptedCommandsLeaveNoTemporary) {
  // Each is still writing its output (a temporary exists) when the signal comes.
  const struct {
    std::vector<std::string> arguments;
    int signal;
    const char* absent;
  } cases[] = {
      {{"frame", "2", "big.png", "--scale", "8", "--mosaic"}, SIGTERM, "big.png"},
      {{"frame", "2", "big.png", "--scale", "8", "--mosaic"}, SIGINT, "big.png"},
      {{"frame", "2", "big.png", "--scale", "8", "--mosaic"}, SIGHUP, "big.png"},
      {{"render", "frames", "--scale", "8", "--mosaic"}, SIGTERM, nullptr},
      {{"shape", "preview", "1.frm", "p.png", "--morph", "quorl.frm"}, SIGINT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " signal " + std::to_string(c.signal));
    KitLaunch launch;
    launch.arguments = c.arguments;
    launch.signal = c.signal;
    launch.signalWhen = [&](pid_t) { return !Temporaries(folder_).empty(); };
    const KitResult run = RunKit(launch);
    // The preview may be done before the signal; everything else is still at work.
    if (run.code != 0) {
      EXPECT_EQ(run.code, 128 + c.signal) << run.err;
      EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    }
    if (c.absent) {
      EXPECT_FALSE(fs::exists(c.absent));
    }
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
    fs::remove_all("frames");
  }
}

TEST_F(KitRobustness, NamesThatLookLikeOptionsReachFfmpegAsNames) {
  // After --, "-v.mkv" is the output; ffmpeg would take it for its -v option.
  const KitResult named = RunKit({"record", "--to", "3", "--", "-v.mkv"});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_GT(fs::file_size("-v.mkv"), 0u);
  // Standard output is a Matroska stream.
  const KitResult streamed = RunKit({"record", "-", "--to", "3"});
  EXPECT_EQ(streamed.code, 0) << streamed.err;
  EXPECT_EQ(streamed.out.substr(0, 4), std::string("\x1A\x45\xDF\xA3", 4));
  EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
}

// --- links in shared folders -------------------------------------------------------------------

// A link another user planted in a sticky folder everyone may write (/tmp) is not followed: the
// kit would replace or read a file it was never given (as the system does where
// fs.protected_symlinks is set, which applies to no link the kit follows itself). The user's own
// links and the folder owner's are followed as anywhere else.
TEST_F(KitRobustness, LinksOtherUsersPlantInSharedFoldersAreNotFollowed) {
  if (geteuid() == NobodyUser) GTEST_SKIP() << "the links' other user is this one";
  std::string error;
  std::vector<uint8_t> rgb(40 * 40 * 3, 255);
  for (int y = 10; y < 30; ++y) std::memset(&rgb[(y * 40 + 10) * 3], 0, 20 * 3);
  ASSERT_TRUE(WritePng("picture.png", rgb.data(), 40, 40, error)) << error;
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const uid_t me = geteuid();
  // `link` in shared/ leading to `target`, owned by `owner` (as if that user had made it).
  const auto plant = [](const std::string& target, const std::string& link, uid_t owner) {
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << std::strerror(errno);
  };
  const auto refusal = [](const std::string& link) {
    return "'" + link + "' is another user's link in a shared folder";
  };
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    std::function<void()> plantLinks;
    std::vector<std::string> arguments;
    int code;
    std::string says;      // in the one line of error; empty when it succeeds
    const char* replaced;  // the file the command replaces, when it succeeds
  } cases[] = {
      {"another user's link as frame's output",
       01777,
       0,
       [&] { plant("../victim.conf", "shared/frame.png", NobodyUser); },
       {"frame", "3", "shared/frame.png"},
       ExitCannotWrite,
       refusal("shared/frame.png"),
       nullptr},
      {"one's own link is followed",
       01777,
       0,
       [&] { plant("../victim.conf", "shared/frame.png", me); },
       {"frame", "3", "shared/frame.png"},
       0,
       "",
       "victim.conf"},
      {"the folder owner's link is followed",
       01777,
       NobodyUser,
       [&] { plant("../victim.conf", "shared/frame.png", NobodyUser); },
       {"frame", "3", "shared/frame.png"},
       0,
       "",
       "victim.conf"},
      {"a folder that is sticky but not writable by all",
       01775,
       0,
       [&] { plant("../victim.conf", "shared/frame.png", NobodyUser); },
       {"frame", "3", "shared/frame.png"},
       0,
       "",
       "victim.conf"},
      {"a folder writable by all but not sticky",
       0777,
       0,
       [&] { plant("../victim.conf", "shared/frame.png", NobodyUser); },
       {"frame", "3", "shared/frame.png"},
       0,
       "",
       "victim.conf"},
      {"one's own link leading to another user's",
       01777,
       0,
       [&] {
         plant("../victim.conf", "shared/planted", NobodyUser);
         plant("planted", "shared/frame.png", me);
       },
       {"frame", "3", "shared/frame.png"},
       ExitCannotWrite,
       refusal("shared/planted"),
       nullptr},
      {"another user's link to a device",
       01777,
       0,
       [&] { plant("/dev/null", "shared/v.mkv", NobodyUser); },
       {"record", "shared/v.mkv", "--to", "3"},
       ExitCannotWrite,
       refusal("shared/v.mkv"),
       nullptr},
      {"another user's link as render's folder",
       01777,
       0,
       [&] { plant("..", "shared/frames", NobodyUser); },
       {"render", "shared/frames/", "--to", "2"},
       ExitCannotWrite,
       refusal("shared/frames"),
       nullptr},
      {"another user's link as a shape's output",
       01777,
       0,
       [&] { plant("../victim.conf", "shared/out.frm", NobodyUser); },
       {"shape", "from-image", "picture.png", "shared/out.frm"},
       ExitCannotWrite,
       refusal("shared/out.frm"),
       nullptr},
      {"another user's link as a picture read",
       01777,
       0,
       [&] { plant("../picture.png", "shared/in.png", NobodyUser); },
       {"shape", "from-image", "shared/in.png", "out.frm"},
       ExitBadInput,
       refusal("shared/in.png"),
       nullptr},
      {"one's own link as a picture read",
       01777,
       0,
       [&] { plant("../picture.png", "shared/in.png", me); },
       {"shape", "from-image", "shared/in.png", "out.frm"},
       0,
       "",
       "out.frm"},
#ifdef ZELVANE_SHAPE_TEXT
      {"another user's link as the font",
       01777,
       0,
       [&] { plant(font, "shared/font.ttf", NobodyUser); },
       {"shape", "from-text", "A", "out.frm", "--font", "shared/font.ttf"},
       ExitBadInput,
       refusal("shared/font.ttf"),
       nullptr},
#endif
      {"another user's link as -C's folder",
       01777,
       0,
       [&] { plant("..", "shared/show", NobodyUser); },
       {"frame", "3", "f.png", "-C", "shared/show"},
       ExitCannotWrite,
       refusal("shared/show"),
       nullptr},
      {"one's own link as -C's folder",
       01777,
       0,
       [&] { plant("..", "shared/show", me); },
       {"frame", "3", "f.png", "-C", "shared/show"},
       0,
       "",
       "f.png"},
      {"another user's link as one of the show's files",
       01777,
       0,
       [&] {
         for (const char* name : ShowFiles) fs::copy_file(name, fs::path("shared") / name);
         fs::remove("shared/01.bmp");
         plant("../01.bmp", "shared/01.bmp", NobodyUser);
       },
       {"frame", "3", "../f.png", "-C", "shared"},
       ExitShowFailed,
       "01.bmp",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("victim.conf") << "keep me";
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", c.folderMode), 0);
    ASSERT_EQ(chown("shared", c.folderOwner, c.folderOwner), 0);
    c.plantLinks();
    KitLaunch launch;
    launch.arguments = c.arguments;
    const KitResult run = RunKit(launch, 60s);
    EXPECT_EQ(run.code, c.code) << run.err;
    if (c.code == 0) {
      const std::string made = ReadText(c.replaced);
      if (fs::path(c.replaced).extension() == ".png") {
        EXPECT_EQ(made.substr(1, 3), "PNG");
      } else {
        EXPECT_FALSE(made.empty());
      }
    } else {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      // The show's own failures are its report, then the kit's line.
      if (c.code != ExitShowFailed) {
        EXPECT_EQ(Lines(run.err), 1) << run.err;
      }
      EXPECT_EQ(ReadText("victim.conf"), "keep me");
      EXPECT_FALSE(fs::exists("out.frm"));
      EXPECT_FALSE(fs::exists("f.png"));
      EXPECT_FALSE(fs::exists("frame-0001.png"));
    }
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
    fs::remove_all("shared");
    for (const char* made : {"out.frm", "f.png"}) fs::remove(made);
  }
}

// --- folders that move, runs that die, folders too deep -----------------------------------------

// The output's folder renamed while a command writes into it: the command fails, and what it had
// begun is removed from wherever the folder went.
TEST_F(KitRobustness, AnOutputWhoseFolderMovesIsRemovedWhereverItWent) {
  const struct {
    std::vector<std::string> arguments;
    const char* folder;
  } cases[] = {
      {{"frame", "3", "pictures/big.png", "--scale", "8", "--mosaic"}, "pictures"},
      {{"render", "frames", "--scale", "8", "--mosaic"}, "frames"},
      {{"record", "video/show.mkv", "--lossless", "--to", "200"}, "video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    fs::create_directory(c.folder);
    // As soon as the first temporary is there, the folder goes elsewhere.
    std::atomic<bool> moved{false}, done{false};
    std::thread mover([&] {
      while (!done && !moved) {
        if (!Temporaries(c.folder).empty()) {
          fs::rename(c.folder, "moved");
          moved = true;
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    KitLaunch launch;
    launch.arguments = c.arguments;
    const KitResult run = RunKit(launch);
    done = true;
    mover.join();
    ASSERT_TRUE(moved) << "the command ended before its folder could move: " << run.err;
    EXPECT_EQ(run.code, ExitCannotWrite) << run.err;
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
    fs::remove_all("moved");
  }
}

// A temporary's name carries its writer's process number and start time: a later run writing the
// same file removes those of writers that are gone (killed, or a number since taken by another
// process), never one whose writer still runs.
TEST_F(KitRobustness, TemporariesOfDeadRunsAreRemovedByTheNextRun) {
  // A process that has ended, and this one.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  std::string stat = ReadText("/proc/self/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string start;
  for (int field = 3; field <= 22; ++field) fields >> start;
  const std::string self = std::to_string(getpid());
  const struct {
    std::string name;
    bool kept;
  } planted[] = {
      {".frame.png." + std::to_string(ended) + "-" + start + ".abcdef.part", false},
      {".frame.png." + self + "-1" + start + ".abcdef.part", false},  // the number, since reused
      {".frame.png." + self + "-" + start + ".abcdef.part", true},    // a live writer's
      {".other.png." + std::to_string(ended) + "-" + start + ".abcdef.part", true},  // not ours
      {".frame.png.abcdefgh.part", true},  // not a name the kit makes
  };
  for (const auto& p : planted) std::ofstream(p.name) << "half";
  EXPECT_EQ(RunKit({"frame", "3", "frame.png"}).code, 0);
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(fs::exists(p.name), p.kept);
  }
  for (const auto& p : planted) fs::remove(p.name);
  // And a run killed for real: its temporary stays until the next run writes the same file.
  KitLaunch killed;
  killed.arguments = {"frame", "2", "big.png", "--scale", "8", "--mosaic"};
  killed.signal = SIGKILL;
  killed.signalWhen = [](pid_t) { return !Temporaries(".").empty(); };
  EXPECT_EQ(RunKit(killed).code, 128 + SIGKILL);
  EXPECT_EQ(Temporaries(folder_).size(), 1u);
  EXPECT_EQ(RunKit({"frame", "2", "big.png"}).code, 0);
  EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  // render reads its folder once for all its pictures: the dead writers' temporaries of every
  // picture go, the first's as the last's, and a live writer's stays.
  fs::create_directory("out");
  const std::string dead = "." + std::to_string(ended) + "-" + start + ".abcdef.part";
  const std::string live = "." + self + "-" + start + ".abcdef.part";
  const struct {
    std::string name;
    bool kept;
  } rendered[] = {
      {"out/.frame-0001.png" + dead, false},
      {"out/.frame-0003.png" + dead, false},
      {"out/.frame-0002.png" + live, true},
  };
  for (const auto& p : rendered) std::ofstream(p.name) << "half";
  EXPECT_EQ(RunKit({"render", "out", "--to", "3"}).code, 0);
  for (const auto& p : rendered) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(fs::exists(p.name), p.kept);
  }
}

// A working folder deeper than the system's 4,096-byte path limit: a relative output is written
// there as a plain file, through a link, or through a link to a link.
TEST_F(KitRobustness, RelativeOutputsWorkInAFolderDeeperThanAPathMayBe) {
  const std::string level(200, 'd');
  int depth = 0;
  for (size_t length = folder_.string().size(); length <= 4400; length += level.size() + 1) {
    ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(chdir(level.c_str()), 0);
    ++depth;
  }
  for (const char* name : ShowFiles) fs::copy_file(fs::path(ZELVANE_ASSETS) / name, name);
  std::ofstream("real.png") << "old";
  ASSERT_EQ(symlink("real.png", "link.png"), 0);
  ASSERT_EQ(symlink("link.png", "chain.png"), 0);
  const struct { const char* out; } cases[] = {{"plain.png"}, {"link.png"}, {"chain.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const KitResult run = RunKit({"frame", "3", c.out});
    EXPECT_EQ(run.code, 0) << run.err;
  }
  struct stat info;
  EXPECT_EQ(lstat("link.png", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  const std::string picture = ReadText("plain.png");
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_TRUE(ReadText("real.png") == picture);
  // Removed level by level: no path reaches the bottom in one go.
  for (; depth > 0; --depth) {
    for (const auto& entry : fs::directory_iterator("."))
      if (entry.path().filename() != level) fs::remove(entry.path().filename());
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(level.c_str()), 0);
  }
}

// --- limits ------------------------------------------------------------------------------------

TEST_F(KitRobustness, TooLittleMemoryEndsWithOneLineAndCodeFour) {
  // From too little for the enlarged picture, through too little for its encoder, to enough. (A
  // BMP is made whole; a PNG a row at a time, below.)
  const struct {
    std::vector<std::string> arguments;
    const char* out;
  } commands[] = {
      {{"frame", "2", "big.bmp", "--scale", "4", "--mosaic"}, "big.bmp"},
      {{"render", "frames", "--to", "2", "--scale", "4", "--mosaic"}, "frames/frame-0002.png"},
  };
  for (const auto& command : commands) {
    bool ranOut = false, fitted = false;
    // render's need follows the cores it may use: on two, 60 MB is already enough for it.
    for (rlim_t megabytes : {20, 60, 100, 140, 170, 250, 2000}) {
      SCOPED_TRACE(command.arguments[0] + " in " + std::to_string(megabytes) + " MB");
      KitLaunch launch;
      launch.arguments = command.arguments;
      launch.addressSpace = megabytes << 20;
      const KitResult run = RunKit(launch);
      ASSERT_TRUE(run.code == 0 || run.code == 4) << run.code << ": " << run.err;
      if (run.code == 4) {
        ranOut = true;
        EXPECT_EQ(run.err, "zelvane-kit " + command.arguments[0] + ": out of memory\n");
        if (command.arguments[0] == "frame") {
          EXPECT_FALSE(fs::exists(command.out));
        }
      } else {
        fitted = true;
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        std::string error;
        EXPECT_TRUE(ReadPicture(command.out, rgb, width, height, error, uint64_t{1} << 30))
            << error;
      }
      EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
      fs::remove(command.out);
    }
    EXPECT_TRUE(ranOut && fitted);
  }
  // A paletted PNG is encoded a row at a time: the largest one needs no more than a small one.
  KitLaunch launch;
  launch.arguments = {"frame", "2", "big.png", "--scale", "8", "--mosaic"};
  launch.addressSpace = 100 << 20;
  const KitResult run = RunKit(launch);
  EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(KitRobustness, TooFewProcessesMeanFewerThreadsOrOneLine) {
  if (geteuid() == NobodyUser) GTEST_SKIP() << "runs as the user it would become";
  // The unprivileged user must reach everything here.
  fs::permissions(folder_, fs::perms::all);
  for (const auto& entry : fs::directory_iterator(folder_))
    fs::permissions(entry.path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // So is the kit itself: the build folder may lie where others cannot look (root's home).
  const fs::path kit = folder_ / "zelvane-kit";
  fs::copy_file(ZELVANE_KIT, kit);
  fs::permissions(kit, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const struct {
    std::vector<std::string> arguments;
    int code;
    const char* says;
  } cases[] = {
      // No worker threads: the pictures are encoded on the show's own thread.
      {{"render", "frames", "--to", "12"}, 0, ""},
      {{"record", "v.apng", "--to", "12"}, 0, ""},
      {{"frame", "3", "f.png"}, 0, ""},
      {{"record", "v.mkv", "--to", "3"}, ExitOutOfResources, "cannot start ffmpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    KitLaunch launch;
    launch.program = kit.string();
    launch.arguments = c.arguments;
    launch.processes = 1;
    launch.errors = (folder_ / "err.txt").string();
    launch.output = (folder_ / "out.bin").string();
    std::ofstream(launch.errors).close();
    std::ofstream(launch.output).close();
    fs::permissions(launch.errors, fs::perms::all);
    fs::permissions(launch.output, fs::perms::all);
    const KitResult run = RunKit(launch);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_LE(Lines(run.err), 1) << run.err;
    if (c.arguments[0] == "render") {
      for (int n = 1; n <= 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame-%04d.png", n);
        EXPECT_TRUE(fs::exists(name)) << name;
      }
    }
    if (c.arguments[1] == "v.apng") {
      // The very bytes its encoders on every core give.
      KitLaunch threaded;
      threaded.arguments = {"record", "threaded.apng", "--to", "12"};
      ASSERT_EQ(RunKit(threaded).code, 0);
      EXPECT_SAME_BYTES(ReadText("v.apng"), ReadText("threaded.apng"));
    }
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP header of 24-bit pixels, declaring `width` x `height`, followed by `pixelBytes` bytes.
Bytes Bmp(int32_t width, int32_t height, size_t pixelBytes) {
  Bytes b(54 + pixelBytes, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1, b[28] = 24;
  return b;
}

// A PNG of nothing but its header chunk, declaring `width` x `height`.
Bytes PngHeaderOnly(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  b.insert(b.end(), {8, 2, 0, 0, 0});
  const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return b;
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  const size_t at = png.size();
  for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, data.size() + 4));
  for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// An 8-bit RGB PNG declaring `width` x `height` whose image data inflates to `inflated` zero
// bytes: filter 0 and black pixels while they last, whatever the header needs.
Bytes PngInflatingTo(uint32_t width, uint32_t height, bool interlaced, size_t inflated) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) header.push_back(static_cast<uint8_t>(v >> (8 * i)));
  header.insert(header.end(), {8, 2, 0, 0, static_cast<uint8_t>(interlaced)});
  PutChunk(png, "IHDR", header);
  z_stream stream{};
  deflateInit(&stream, 9);
  Bytes data, zeros(1 << 20, 0), out(1 << 16);
  for (size_t left = inflated;;) {
    const size_t take = std::min(left, zeros.size());
    left -= take;
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(take);
    int status;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, left ? Z_NO_FLUSH : Z_FINISH);
      data.insert(data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
    if (!left && status == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  PutChunk(png, "IDAT", data);
  PutChunk(png, "IEND", {});
  return png;
}

// A PNG with a critical chunk of a type no decoder knows, named by control characters and zeros.
Bytes PngWithUnknownChunk() {
  Bytes png = PngHeaderOnly(3, 3);
  PutChunk(png, "\n\0\0\0", {});
  PutChunk(png, "IEND", {});
  return png;
}

// A PNG whose image data chunk declares 2 GiB, of which the file holds 16 bytes.
Bytes PngWithHugeChunk() {
  Bytes png = PngHeaderOnly(2, 2);
  png.insert(png.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});
  png.insert(png.end(), 16, 0);
  return png;
}

// Each reader does no more work and holds no more memory than the declared picture needs, however
// much its data would make of itself; what it refuses it says in one line.
TEST_F(KitRobustness, DecodersStopWhereTheDeclaredSizeEnds) {
  const struct {
    const char* what;
    Bytes file;
    int code;
    const char* says;
    const char* name = "picture.png";
  } cases[] = {
      // Its height is negative: the rows come top-down, it is no bigger for that.
      {"a top-down BMP", Bmp(20, -20, 20 * 60), 0, "", "picture.bmp"},
      {"1 x 1 pixels inflating to 512 MiB", PngInflatingTo(1, 1, false, size_t{512} << 20),
       ExitBadInput, "inflates to more than the 4 bytes its 1 x 1 pixels need"},
      {"interlaced, 64 x 64 inflating to 64 MiB", PngInflatingTo(64, 64, true, size_t{64} << 20),
       ExitBadInput, "more than the 12,408 bytes its 64 x 64 pixels need"},
      {"exactly what 40 x 30 pixels need", PngInflatingTo(40, 30, false, 30 * (1 + 40 * 3)), 0, ""},
      // Adam7's seven passes of 3 x 3 pixels: 4 + 4 + 7 + 8 + 10 bytes.
      {"interlaced, exactly what 3 x 3 pixels need", PngInflatingTo(3, 3, true, 33), 0, ""},
      {"a byte short of 3 x 3 interlaced", PngInflatingTo(3, 3, true, 32), ExitBadInput,
       "is not a picture this tool reads"},
      {"a chunk of 2 GiB in a file of 57 bytes", PngWithHugeChunk(), ExitBadInput,
       "is cut short: a chunk declares 2,147,483,647 bytes, the file holds 16 after it"},
      {"a chunk named by control characters", PngWithUnknownChunk(), ExitBadInput,
       "is not a picture this tool reads"},
      {"no pixels", Bmp(30000, 0, 0), ExitBadInput, "it has no pixels", "picture.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.name, c.file);
    KitLaunch launch;
    launch.arguments = {"shape", "from-image", c.name, "out.frm"};
    // Far less than the data would inflate to.
    launch.addressSpace = size_t{1} << 30;
    const KitResult run = RunKit(launch, 60s);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_LT(run.seconds, 20) << "the data was inflated after all";
    EXPECT_EQ(Lines(run.err), c.code == 0 ? 0 : 1) << run.err;
    EXPECT_EQ(fs::exists("out.frm"), c.code == 0);
    fs::remove("out.frm");
  }
}

TEST_F(KitRobustness, PictureBombsAreRefusedByWhatTheyDeclare) {
  // A checkerboard: a few kilobytes of PNG, every pixel a corner of the outline.
  {
    const int side = 3000;
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        std::memset(&rgb[(static_cast<size_t>(y) * side + x) * 3], (x + y) % 2 ? 255 : 0, 3);
    std::string error;
    ASSERT_TRUE(WritePng("checkers.png", rgb.data(), side, side, error)) << error;
  }
  Write("tall.bmp", Bmp(4, 50000000, 0));
  Write("wide.png", PngHeaderOnly(100000, 100000));
  Write("short.bmp", Bmp(200, 200, 200 * 600 / 2));
  Write("small.bmp", Bmp(20, 20, 20 * 60));
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"tall.bmp"}, "'tall.bmp' is 4 x 50,000,000 pixels, more than the 16,777,216 allowed"},
      {{"wide.png"}, "'wide.png' is 100,000 x 100,000 pixels"},
      {{"short.bmp"}, "'short.bmp' is cut short: its pixels need 120,054 bytes"},
      {{"checkers.png"}, "more than 2000000 corners"},
      {{"small.bmp", "--max-pixels", "100"}, "more than the 100 allowed"},
      {{"wide.png", "--max-pixels", "1000000001"}, "--max-pixels needs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    KitLaunch launch;
    launch.arguments = {"shape", "from-image", c.arguments[0], "out.frm"};
    launch.arguments.insert(launch.arguments.end(), c.arguments.begin() + 1, c.arguments.end());
    launch.addressSpace = size_t{1} << 30;
    const KitResult run = RunKit(launch, 60s);
    EXPECT_TRUE(run.code == ExitBadInput || run.code == ExitUsage) << run.code << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_FALSE(fs::exists("out.frm"));
  }
  // Within the budget it is just a picture.
  const KitResult fits =
      RunKit({"shape", "from-image", "small.bmp", "out.frm", "--max-pixels", "400"});
  EXPECT_EQ(fits.code, 0) << fits.err;
  EXPECT_EQ(fs::file_size("out.frm"), 2u * 4001);
}

// --- hangs and silent failures -----------------------------------------------------------------

TEST_F(KitRobustness, ClosedStandardDescriptorsNeitherHangNorMisdirect) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int closed;
    int code;
    const char* says;
  } cases[] = {
      {"no input", {"trace", "--frames", "3"}, 0, 0, ""},
      {"no output for the trace", {"trace", "--frames", "3"}, 1, 3, "cannot write to standard"},
      {"no output for a picture", {"frame", "3", "-"}, 1, 3, "cannot write '-'"},
      {"no output for a picture to /dev/stdout",
       {"frame", "3", "/dev/stdout"},
       1,
       3,
       "cannot write '/dev/stdout': Bad file descriptor"},
      {"no output for a picture to /dev/fd/1",
       {"frame", "3", "/dev/fd/1"},
       1,
       3,
       "cannot write '/dev/fd/1'"},
      {"no errors, a picture", {"frame", "3", "f.png"}, 2, 0, ""},
      {"no errors, a failing show", {"shape", "info", "missing.frm"}, 2, ExitShowFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KitLaunch launch;
    launch.arguments = c.arguments;
    (c.closed == 0 ? launch.input : c.closed == 1 ? launch.output : launch.errors) = "";
    const KitResult run = RunKit(launch, 60s);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.arguments[1] == "3" && c.closed == 2) {
      EXPECT_GT(fs::file_size("f.png"), 0u);
    }
    // The file it wrote did not take the closed descriptor's number.
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

TEST_F(KitRobustness, AFailedWriteToStandardOutputFailsTheCommand) {
  const struct {
    std::vector<std::string> arguments;
  } cases[] = {
      {{"trace", "--frames", "40"}}, {{"shape", "info", "1.frm"}}, {{"--help"}},
      {{"frame", "--help"}},         {{"shape", "--help"}},        {{"bench", "--help"}},
      {{"bench", "--runs", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    KitLaunch launch;
    launch.arguments = c.arguments;
    launch.output = "/dev/full";
    const KitResult run = RunKit(launch, 60s);
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_NE(run.err.find("cannot write to standard output"), std::string::npos) << run.err;
  }
  // A reader that goes away, with SIGPIPE ignored: the trace stops there, not at the show's end.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  KitLaunch launch;
  launch.arguments = {"trace"};
  launch.outputDescriptor = ends[1];
  launch.ignorePipeSignal = true;
  const KitResult run = RunKit(launch, 60s);
  close(ends[1]);
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.err.find("Broken pipe"), std::string::npos) << run.err;
}

TEST_F(KitRobustness, NamedPipesAreRefusedAsInputs) {
  ASSERT_EQ(mkfifo("picture.png", 0644), 0);
  ASSERT_EQ(mkfifo("font.ttf", 0644), 0);
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"shape", "from-image", "picture.png", "out.frm"}, "'picture.png': it is not a regular"},
#ifdef ZELVANE_SHAPE_TEXT
      {{"shape", "from-text", "A", "out.frm", "--font", "font.ttf"},
       "'font.ttf': it is not a regular"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    KitLaunch launch;
    launch.arguments = c.arguments;
    const KitResult run = RunKit(launch, 30s);
    EXPECT_EQ(run.code, ExitBadInput) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("out.frm"));
  }
}

// An input checked to be a regular file is read from the very file that was checked: a name that
// turns into a named pipe meanwhile, again and again, neither stalls a command nor is read.
TEST_F(KitRobustness, AnInputThatTurnsIntoAPipeIsNeverOpenedAgain) {
  std::string error;
  std::vector<uint8_t> rgb(40 * 40 * 3, 255);
  for (int y = 10; y < 30; ++y) std::memset(&rgb[(y * 40 + 10) * 3], 0, 20 * 3);
  ASSERT_TRUE(WritePng("real.png", rgb.data(), 40, 40, error)) << error;
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const struct {
    const char* real;
    std::vector<std::string> arguments;
  } cases[] = {
      {"real.png", {"shape", "from-image", "input", "out.frm"}},
#ifdef ZELVANE_SHAPE_TEXT
      {font.c_str(), {"shape", "from-text", "A", "out.frm", "--font", "input"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    if (!fs::is_regular_file(c.real)) {
      ADD_FAILURE() << c.real << " is missing";
      continue;
    }
    fs::copy_file(c.real, "real", fs::copy_options::overwrite_existing);
    // `input` is, by turns, the real file and a named pipe no one writes into.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      while (!done) {
        fs::remove("next");
        fs::create_hard_link("real", "next");
        rename("next", "input");
        mkfifo("next", 0644);
        rename("next", "input");
      }
    });
    int read = 0, refused = 0;
    for (int run = 0; run < 40; ++run) {
      KitLaunch launch;
      launch.arguments = c.arguments;
      const KitResult result = RunKit(launch, 10s);
      if (result.code == -1) {
        ADD_FAILURE() << "stalled on the pipe";
        break;
      }
      if (result.code == 0) ++read;
      if (result.code == ExitBadInput) ++refused;
      EXPECT_TRUE(result.code == 0 || result.code == ExitBadInput) << result.err;
    }
    done = true;
    swapper.join();
    std::printf("%s: %d runs read the file, %d found the pipe\n", c.arguments[1].c_str(), read,
                refused);
    fs::remove("input");
    fs::remove("out.frm");
  }
}

// --- ffmpeg's memory ----------------------------------------------------------------------------

// What ffmpeg would need for a video is known before it starts: a picture too large for ffmpeg,
// or one its encoder would need more than record's 4 GB for, is refused at once with the largest
// that fits, and ffmpeg never runs. Sizes that fit go to ffmpeg (here one that takes the frames
// and writes nothing).
TEST_F(KitRobustness, VideosTooLargeForFfmpegAreRefusedBeforeItStarts) {
  fs::create_directory("fake");
  std::ofstream("fake/ffmpeg") << "#!/bin/sh\necho started >>'" << (folder_ / "started").string()
                               << "'\nexec cat >/dev/null\n";
  fs::permissions("fake/ffmpeg", fs::perms::owner_all);
  const struct {
    std::vector<std::string> arguments;
    int code;
    const char* says;  // after "zelvane-kit record: "; empty when it goes to ffmpeg
  } cases[] = {
#ifdef ZELVANE_WEBP
      // The kit's own WebP encoder, not ffmpeg's (which needed 5.6 GB for two frames at
      // --scale 8, and libwebp's animation encoder kept every frame it made until the end).
      {{"a.webp", "--fit", "16240x16256", "--to", "1"},
       2,
       "1 frame of 16240 x 16256 pixels would take its encoder about 4.2 GB, more than the 4 GB "
       "record allows; a frame of at most 254 million pixels fits (--scale 8 or --fit "
       "15913x15928)"},
      {{"a.webp", "--scale", "8", "--to", "2"}, 0, ""},
      {{"a.webp", "--scale", "4", "--mosaic", "--to", "2"}, 0, ""},
#else
      {{"a.webp", "--scale", "8", "--to", "2"},
       2,
       "2 frames of 8192 x 6320 pixels would take ffmpeg about 5.6 GB, more than the 4 GB record "
       "allows; a frame of at most 37 million pixels fits (--scale 6 or --fit 6883x5310)"},
      // libwebp keeps every frame it made until the end.
      {{"a.webp", "--scale", "4", "--mosaic"},
       2,
       "1930 frames of 5120 x 3840 pixels would take ffmpeg about 5.0 GB, more than the 4 GB "
       "record allows; a frame of at most 16 million pixels fits (--scale 3 or --fit 4590x3442)"},
#endif
      // The kit's own APNG encoder needs 7 bytes a pixel: any size fits.
      {{"a.apng", "--scale", "8", "--to", "2"}, 0, ""},
      {{"a.mp4", "--scale", "8", "--to", "2"},
       2,
       "2 frames of 8192 x 6320 pixels would take ffmpeg about 6.7 GB, more than the 4 GB record "
       "allows; a frame of at most 31 million pixels fits (--scale 6 or --fit 6312x4869)"},
      {{"a.mkv", "--lossless", "--fit", "16000x9000", "--to", "2"},
       2,
       "2 frames of 16000 x 9000 pixels would take ffmpeg about 28.2 GB, more than the 4 GB "
       "record allows; a frame of at most 20 million pixels fits (--scale 4 or --fit 5982x3364)"},
      {{"a.gif", "--fit", "16384x16384", "--to", "2"},
       2,
       "ffmpeg takes no picture of 16384 x 16384 pixels: (width + 128) x (height + 128), each "
       "rounded up to 16, must stay below 268,435,456"},
      {{"a.gif", "--fit", "16255x16256", "--to", "2"},
       2,
       "ffmpeg takes no picture of 16255 x 16256 pixels: (width + 128) x (height + 128), each "
       "rounded up to 16, must stay below 268,435,456"},
      // A GIF's frames go as indices: its encoder needs little.
      {{"a.gif", "--scale", "8", "--to", "2"}, 0, ""},
      {{"a.gif", "--fit", "16240x16256", "--to", "1"}, 0, ""},
      {{"a.webp", "--scale", "6", "--to", "2"}, 0, ""},
      {{"a.mp4", "--fit", "3840x2160", "--to", "2"}, 0, ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.arguments) line += " " + word;
    SCOPED_TRACE(line);
    fs::remove("started");
    KitLaunch launch;
    launch.arguments = {"record"};
    launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
    launch.path = (folder_ / "fake").string() + ":/usr/bin:/bin";
    const KitResult run = RunKit(launch, 120s);
    EXPECT_EQ(run.code, c.code) << run.err;
    // The kit encodes APNG (and WebP, where it has libwebp) itself.
    const bool byFfmpeg = !c.arguments[0].ends_with(".apng")
#ifdef ZELVANE_WEBP
                          && !c.arguments[0].ends_with(".webp")
#endif
        ;
    if (c.code == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(fs::exists("started"), byFfmpeg);
    } else {
      EXPECT_EQ(run.err, std::string("zelvane-kit record: ") + c.says + "\n");
      EXPECT_FALSE(fs::exists("started"));
      EXPECT_FALSE(fs::exists(c.arguments[0]));
    }
    fs::remove(c.arguments[0]);
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

// A GIF of the window at --scale 8 (52 million pixels a frame) took ffmpeg 8 GB while it made a
// palette for each frame; given the frames' own colours, it takes a few hundred megabytes.
TEST_F(KitRobustness, ALargeGifFitsInAGigabyte) {
  KitLaunch launch;
  launch.arguments = {"record", "big.gif", "--scale", "8", "--from", "1929"};
  launch.addressSpace = rlim_t{1} << 30;
  const KitResult run = RunKit(launch, 120s);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_GT(fs::file_size("big.gif"), 0u);
}

TEST_F(KitRobustness, AnFfmpegThatStopsReadingCannotHoldOffASignal) {
  fs::create_directory("fake");
  // Takes no frame and never ends: the kit is blocked writing the second frame into the pipe.
  std::ofstream("fake/ffmpeg") << "#!/bin/sh\nexec sleep 600\n";
  fs::permissions("fake/ffmpeg", fs::perms::owner_all);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    KitLaunch launch;
    launch.arguments = {"record", "v.mkv", "--scale", "4"};
    launch.path = (folder_ / "fake").string() + ":/usr/bin:/bin";
    launch.signal = signal;
    launch.signalAfter = 1500ms;
    const KitResult run = RunKit(launch, 30s);
    EXPECT_EQ(run.code, 128 + signal) << run.err;
    EXPECT_LT(run.seconds, 10);
    EXPECT_NE(run.err.find("interrupted; no video written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("v.mkv"));
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
  }
}

}  // namespace
