// Bad show files, each run through the whole show: the report it ends with, or the frames that
// still run. Missing files and a sheet that is not a BMP at all are in show_test.cpp; how each
// reader decodes what it takes is in bitmap_test.cpp and shapes_test.cpp.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>

#include "show/show.h"
#include "show/state.h"
#include "tests/bitmap_files.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Both tiles of an 8-bit 16 x 32 sheet, every pixel 200.
Bytes TileRows(size_t rows = 32) {
  return Bytes(16 * rows, 200);
}

Bytes WithOffset(Bytes sheet, uint32_t offset) {
  Put32(sheet, 10, offset);
  return sheet;
}

Bytes ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return Bytes(text.begin(), text.end());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// What a case changes in a copy of the sample show.
struct Change {
  const char* file;
  enum Kind { Replace, Append, Folder, Unreadable, Pipe, Socket } kind;
  Bytes bytes;
  uint64_t growTo = 0;  // then made this long, sparsely: zeros that take no disk
};

// How the show ends. A report is a class and a message (a regular expression); a run that goes
// on is stopped after `frames` frames, with black tiles or not.
struct Outcome {
  int exitCode;
  size_t frames;
  const char* className = nullptr;
  const char* message = nullptr;
  enum Tiles { Any, Black, Coloured } tiles = Any;
};

constexpr const char* EndOfFile = "Versuch hinter dem Dateiende zu lesen\\.";
constexpr const char* ReadError = "Stream-Read-Fehler\\.";
constexpr const char* OutOfMemory = "Zu wenig Arbeitsspeicher\\.";
constexpr const char* SheetNotOpened = "Datei 01\\.bmp kann nicht geöffnet werden\\.";
constexpr size_t Frames = 3;  // enough for tiles to be stamped and shown

const Outcome RunsOn{0, Frames};
const Outcome BlackTiles{0, Frames, nullptr, nullptr, Outcome::Black};
const Outcome ColouredTiles{0, Frames, nullptr, nullptr, Outcome::Coloured};
Outcome Fails(const char* className, const char* message) {
  return Outcome{1, 0, className, message};
}

struct Case {
  std::string name;
  Change change;
  Outcome outcome;
  bool bomb = false;  // declares a picture of many megabytes: run again under a memory limit
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"unreadable shape",
       {"quorl.frm", Change::Unreadable, {}},
       Fails("EInOutError", "Dateizugriff verweigert\\.")},
      {"empty shape", {"quorl.frm", Change::Replace, {}}, Fails("EInOutError", EndOfFile)},
      {"odd-sized shape",
       {"1.frm", Change::Replace, {128, 128, 7}},
       Fails("EInOutError", EndOfFile)},
      // Records after the 4,001st are never read, whatever they are: the sample frames exactly.
      {"over-long shape", {"quorl.frm", Change::Append, Bytes(1001, 0xEE)}, RunsOn},
      {"folder as shape",
       {"1.frm", Change::Folder, {}},
       Fails("EInOutError", "Dateizugriff verweigert\\.")},
      {"folder as sheet", {"01.bmp", Change::Folder, {}}, Fails("EFOpenError", SheetNotOpened)},
      // A named pipe would wait for a writer forever; it is refused like a folder.
      {"pipe as shape",
       {"quorl.frm", Change::Pipe, {}},
       Fails("EInOutError", "Dateizugriff verweigert\\.")},
      {"pipe as sheet", {"01.bmp", Change::Pipe, {}}, Fails("EFOpenError", SheetNotOpened)},
      // A Unix socket cannot be opened at all; it is refused like a folder too.
      {"socket as shape",
       {"1.frm", Change::Socket, {}},
       Fails("EInOutError", "Dateizugriff verweigert\\.")},
      {"socket as sheet", {"01.bmp", Change::Socket, {}}, Fails("EFOpenError", SheetNotOpened)},
      {"unreadable sheet",
       {"01.bmp", Change::Unreadable, {}},
       Fails("EFOpenError", SheetNotOpened)},
      {"1-byte sheet", {"01.bmp", Change::Replace, {'B'}}, Fails("EReadError", ReadError)},
      {"not-BM sheet",
       {"01.bmp", Change::Replace,
        [] {
          Bytes b = InfoBitmap(16, 32, 8, 0, TileRows());
          b[1] = 'A';
          return b;
        }()},
       BlackTiles},
      {"truncated rows",
       {"01.bmp", Change::Replace, InfoBitmap(16, 32, 8, 0, TileRows(31))},
       Fails("EReadError", ReadError)},
      {"zero-sized sheet", {"01.bmp", Change::Replace, InfoBitmap(0, 0, 8, 0, {})}, BlackTiles},
      {"negative width",
       {"01.bmp", Change::Replace, InfoBitmap(-16, 32, 8, 0, TileRows())},
       BlackTiles},
      {"negative height is top-down",
       {"01.bmp", Change::Replace, InfoBitmap(16, -32, 8, 0, TileRows())},
       ColouredTiles},
      {"huge sheet, rows missing",
       {"01.bmp", Change::Replace, InfoBitmap(1 << 30, 1 << 30, 8, 0, TileRows())},
       Fails("EReadError", ReadError),
       true},
      {"huge sheet, run lengths",
       {"01.bmp", Change::Replace, InfoBitmap(1 << 30, 1 << 30, 8, 1, {0, 1})},
       Fails("EOutOfMemory", OutOfMemory),
       true},
      {"huge core sheet",
       {"01.bmp", Change::Replace, CoreBitmap(65535, 65535, 8)},
       Fails("EReadError", ReadError),
       true},
      // Found by fuzzing: 2^31 rows became a surface of negative height.
      {"2^31 rows of depth 0",
       {"01.bmp", Change::Replace, InfoBitmap(INT32_MAX, INT32_MIN, 0, 0, {})},
       Fails("EOutOfMemory", OutOfMemory),
       true},
      {"2^31 - 1 rows of depth 0",
       {"01.bmp", Change::Replace, InfoBitmap(INT32_MAX, -INT32_MAX, 0, 0, {})},
       BlackTiles,
       true},
      // Every row is there, so the picture is not short: it is too big.
      {"huge sheet, rows all there",
       {"01.bmp", Change::Replace, InfoBitmap(16384, 16385, 8, 0, {}), 1078 + 16384ull * 16385},
       Fails("EOutOfMemory", OutOfMemory),
       true},
      {"huge 64-bit row, run lengths",
       {"01.bmp", Change::Replace, InfoBitmap(1 << 28, 1, 64, 1, {0, 1})},
       Fails("EOutOfMemory", OutOfMemory),
       true},
      // The largest picture a few bytes may still ask for: 256 MiB of pixels, then tiles.
      {"largest sheet, run lengths",
       {"01.bmp", Change::Replace, InfoBitmap(16384, -16384, 8, 1, {16, 9, 0, 1})},
       ColouredTiles,
       true},
      // The most any sheet makes the show hold: that picture and as many bytes of runs.
      {"largest sheet and runs",
       {"01.bmp", Change::Replace, InfoBitmap(16384, -16384, 8, 1, {}), 1078 + (256ull << 20)},
       BlackTiles,
       true},
      {"run lengths past every edge",
       {"01.bmp", Change::Replace,
        InfoBitmap(16, 32, 8, 1, {255, 9, 0, 0, 0, 2, 200, 0, 5, 6, 0, 40, 1, 2, 3})},
       ColouredTiles},
      {"offset past the end",
       {"01.bmp", Change::Replace, WithOffset(InfoBitmap(16, 32, 8, 0, TileRows()), 0xFFFFFFF0u)},
       Fails("EReadError", ReadError)},
      {"run lengths past the end",
       {"01.bmp", Change::Replace, WithOffset(InfoBitmap(16, 32, 8, 1, {16, 9}), 0xFFFFFFF0u)},
       BlackTiles},
  };
  for (int bits : {0, 2, 7, 16, 24, 32, 64}) {
    const Bytes rows(static_cast<size_t>(PaddedRowBytes(16, static_cast<uint64_t>(bits)) * 32),
                     0xFF);
    cases.push_back({"depth " + std::to_string(bits),
                     {"01.bmp", Change::Replace, InfoBitmap(16, 32, bits, 0, rows)},
                     BlackTiles});
  }
  return cases;
}

class BadInputs : public ScratchFolder {
 protected:
  // The sample show in a folder of its own, changed as the case says.
  void Prepare(const fs::path& folder, const Change& change) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : ShowFiles)
      WriteFile(folder / name, ReadBytes(fs::path(ZELVANE_ASSETS) / name));
    const fs::path file = folder / change.file;
    switch (change.kind) {
      case Change::Replace:
        WriteFile(file, change.bytes);
        break;
      case Change::Append: {
        Bytes bytes = ReadBytes(file);
        bytes.insert(bytes.end(), change.bytes.begin(), change.bytes.end());
        WriteFile(file, bytes);
        break;
      }
      case Change::Folder:
        fs::remove(file);
        fs::create_directory(file);
        break;
      case Change::Unreadable:
        fs::permissions(file, fs::perms::none);
        break;
      case Change::Pipe:
        fs::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        break;
      case Change::Socket: {
        fs::remove(file);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Bound by a short name relative to its folder: socket paths are limited in length.
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", change.file);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(socket);
        fs::current_path(previous);
        break;
      }
    }
    if (change.growTo) fs::resize_file(file, change.growTo);
    // Everyone may read the rest, so only the case's own change can deny anything.
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path() != file)
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
  }

  // Runs the show in the case's folder; a run that goes on stops after a few frames.
  ShowRun Run(const fs::path& folder) {
    fs::current_path(folder);
    int highest = -1;
    ShowRun run = [&] {
      const ModesCount modes;
      return RunWholeShow(static_cast<long>(Frames), [&] {
        highest =
            *std::max_element(BackgroundSurface.pixels.begin(), BackgroundSurface.pixels.end());
      });
    }();
    fs::current_path(folder_);
    run.report += highest < 0 ? "" : highest == 0 ? "[black tiles]" : "[coloured tiles]";
    return run;
  }

  static void Expect(const Case& c, const ShowRun& run, const std::string& where) {
    const Outcome& o = c.outcome;
    EXPECT_EQ(run.exitCode, o.exitCode) << where;
    EXPECT_EQ(run.lines.size(), o.frames) << where;
    std::string expected;
    if (o.className)
      expected = std::string("Exception ") + o.className + " in Modul zelvane-tests bei " +
                 "[0-9A-F]{8}\\.\n" + o.message + "\n";
    else
      expected = o.tiles == Outcome::Black      ? "\\[black tiles\\]"
                 : o.tiles == Outcome::Coloured ? "\\[coloured tiles\\]"
                                                : "\\[.* tiles\\]";
    EXPECT_TRUE(std::regex_match(run.report, std::regex(expected))) << where << ": " << run.report;
  }
};

std::string Describe(const Case& c, size_t index) {
  return "case " + std::to_string(index) + " (" + c.name + ")";
}

}  // namespace

// One test per case, so that each can be run and reported alone.
class BadInput : public BadInputs, public ::testing::WithParamInterface<size_t> {};

TEST_P(BadInput, EndsAsSpecifiedOrRunsOn) {
  const std::vector<Case> cases = Cases();
  const Case& c = cases[GetParam()];
  const fs::path folder = folder_ / "show";
  Prepare(folder, c.change);
  const ShowRun run = Run(folder);
  Expect(c, run, Describe(c, GetParam()));
  if (std::string(c.name) == "over-long shape") {
    const std::string sample = ReadText(fs::path(ZELVANE_TEST_DATA) / "sample-trace.txt");
    std::string joined;
    for (const std::string& line : run.lines) joined += line + "\n";
    EXPECT_EQ(joined, sample.substr(0, joined.size())) << "the extra records changed frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Each, BadInput, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = Cases()[param.param].name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return std::to_string(param.param) + "_" + name;
                         });

// A few bytes that declare an enormous picture end as above without the show asking for more
// memory than the picture it really loads: each runs in a child whose address space ends 768 MiB
// past what it already has, and any allocation that fails there is noted.
TEST_F(BadInputs, TinyFilesDeclaringHugePicturesAllocateLittle) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can be set";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can be set";
#endif
#endif
  const std::vector<Case> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].bomb) continue;
    const fs::path folder = folder_ / std::to_string(i);
    Prepare(folder, cases[i].change);
    const fs::path result = folder_ / ("result-" + std::to_string(i));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t limit =
          static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (768ull << 20);
      const rlimit bound{limit, limit};
      setrlimit(RLIMIT_AS, &bound);
      static bool refused = false;
      std::set_new_handler([] {
        refused = true;
        std::set_new_handler(nullptr);
        throw std::bad_alloc();
      });
      const ShowRun run = Run(folder);
      std::ofstream out(result, std::ios::binary);
      out << run.exitCode << '\n' << run.lines.size() << '\n' << refused << '\n' << run.report;
      out.close();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string where = Describe(cases[i], i);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where << ": status " << status;
    std::istringstream in(ReadText(result));
    ShowRun run;
    size_t frames = 0;
    bool refused = true;
    in >> run.exitCode >> frames >> refused;
    in.get();
    run.report.assign(std::istreambuf_iterator<char>(in), {});
    run.lines.resize(frames);
    EXPECT_FALSE(refused) << where << ": asked for more memory than the limit";
    Expect(cases[i], run, where);
  }
}
