// Small helpers the tests share: a scratch folder to run the show in, files written byte by byte,
// the kit run as a child process (tests/child.h), and an in-process run of the whole show.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/child.h"

using Bytes = std::vector<uint8_t>;

// A fresh folder that is the current directory for the test's lifetime.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Write(const std::string& name, const Bytes& bytes);
  // The seven sample show files.
  void CopySampleShow();
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// The folder with the seven sample show files in it.
class SampleShowFolder : public ScratchFolder {
 protected:
  void SetUp() override;
};

// How one run of zelvane-kit is started.
struct KitLaunch {
#ifdef ZELVANE_KIT
  std::string program = ZELVANE_KIT;
#else
  std::string program;
#endif
  std::vector<std::string> arguments;
  std::string input = "/dev/null";               // empty: descriptor 0 closed
  std::string output = KitOutputFile("out");     // empty: descriptor 1 closed
  std::string errors = KitOutputFile("errors");  // empty: descriptor 2 closed
  int outputDescriptor = -1;                     // instead of `output`, when not -1
  rlim_t addressSpace = 0;                       // bytes, 0 for no limit
  rlim_t processes = 0;                          // 0 for no limit (and run as NobodyUser when root)
  bool ignorePipeSignal = false;
  std::string path;  // PATH, when not empty
  int signal = 0;    // sent once `signalWhen` says so, or after `signalAfter`
  std::chrono::milliseconds signalAfter{0};
  std::function<bool(pid_t kit)> signalWhen;
  // A file outside the test's folder (which tests look into) for what the kit writes.
  static std::string KitOutputFile(const char* what);
};

struct KitResult {
  int code = -1;  // exit code, 128 + the signal's number, or -1 when it had to be killed
  std::string out, err;
  double seconds = 0;
};

// The last processes must run as someone whom the process limit binds: root is exempt.
constexpr uid_t NobodyUser = 65534;

// Runs the kit as `launch` says, in the current folder, killed after `limit`.
KitResult RunKit(const KitLaunch& launch, std::chrono::seconds limit = std::chrono::seconds(120));
// The kit with these arguments, or words split at spaces.
KitResult RunKit(std::vector<std::string> arguments);
KitResult RunKitWords(const std::string& words);

// Files a kit run may have left half-written anywhere below `folder`.
std::vector<std::string> Temporaries(const std::filesystem::path& folder);

// Whether `process` has a child process (the kit has started ffmpeg).
bool HasChildProcess(pid_t process);

// One line per presented main image, as `zelvane-kit trace` prints them, plus the exit code and
// what went to standard error.
struct ShowRun {
  std::vector<std::string> lines;
  int exitCode = -1;
  std::string report;
};
// `onFrame` runs at each main presentation, before the line is taken.
ShowRun RunWholeShow(long frameLimit = 0, std::function<void()> onFrame = nullptr);

std::string ReadText(const std::filesystem::path& path);

// Root reads every file whatever its mode. While one of these lives, a file's mode counts for
// root too (tests run as root in CI), by dropping the two rights that let it ignore modes; for
// anyone else, and on systems without those rights, it changes nothing.
class ModesCount {
 public:
  ModesCount();
  ~ModesCount();
  ModesCount(const ModesCount&) = delete;
  ModesCount& operator=(const ModesCount&) = delete;

 private:
  uint32_t saved_[6] = {};  // the process's capability sets, as the kernel gave them
  bool dropped_ = false;
};
