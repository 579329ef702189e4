// Small helpers the tests share: a scratch folder to run the show in, files written byte by byte,
// and an in-process run of the whole show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
