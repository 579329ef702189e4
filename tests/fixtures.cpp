#include "tests/fixtures.h"

#include <zlib.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "image/surface.h"
#include "kit/trace_line.h"
#include "platform/headless.h"
#include "runtime/runtime.h"
#include "show/show.h"

namespace fs = std::filesystem;

void ScratchFolder::SetUp() {
  previous_ = fs::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  folder_ = fs::temp_directory_path() /
            ("zelvane-" + name + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder_);
  fs::current_path(folder_);
}

void ScratchFolder::TearDown() {
  fs::current_path(previous_);
  std::error_code ignored;
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(folder_, ignored);
}

void ScratchFolder::Write(const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::CopySampleShow() {
  for (const char* name : ShowFiles)
    fs::copy_file(fs::path(ZELVANE_ASSETS) / name, folder_ / name,
                  fs::copy_options::overwrite_existing);
}

ShowRun RunWholeShow(long frameLimit, std::function<void()> onFrame) {
  ShowRun run;
  uint32_t background = 0;
  headless::SetPresentHook([&](const platform::PalettedImage& image, int x, int y) {
    if (x == 640 && y == 0) background = PixelCrc(image);
    if (x != 0 || y != 0) return;
    if (onFrame) onFrame();
    run.lines.push_back(TraceLine(static_cast<long>(run.lines.size()) + 1, image, background));
    if (static_cast<long>(run.lines.size()) == frameLimit) throw ProgramEnd{0};
  });
  ::testing::internal::CaptureStderr();
  run.exitCode = RunShowProgram();
  run.report = ::testing::internal::GetCapturedStderr();
  headless::SetPresentHook(nullptr);
  headless::ClearMessages();
  return run;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

#if defined(__linux__)
ModesCount::ModesCount() {
  static_assert(sizeof saved_ == 2 * sizeof(__user_cap_data_struct));
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  auto* saved = reinterpret_cast<__user_cap_data_struct*>(saved_);
  if (syscall(SYS_capget, &header, saved) != 0) return;
  __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
  reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
  dropped_ = syscall(SYS_capset, &header, reduced) == 0;
}
ModesCount::~ModesCount() {
  if (!dropped_) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  syscall(SYS_capset, &header, reinterpret_cast<__user_cap_data_struct*>(saved_));
}
#else
ModesCount::ModesCount() {}
ModesCount::~ModesCount() {}
#endif
