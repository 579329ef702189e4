/*
 * Sets up and tears down what a test needs around the kit and the show, and collects what a run
 * leaves behind. RunKitWords splits its text and passes it through RunKit's argument form to the
 * one taking a KitLaunch, which starts a Child, polls it until it ends or overruns, and then reads
 * its streams back from files. RunWholeShow stays in the test's own process and gathers trace
 * lines through an observer instead. Folder, standard error and capability changes affect the
 * running test process itself, so each is undone after use.
 */
#include "tests/fixtures.h"

#include <zlib.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "harness/harness.h"
#include "harness/trace.h"
#include "image/surface.h"
#include "platform/headless.h"
#include "show/show.h"

namespace fs = std::filesystem;

void ScratchFolder::SetUp() {
  previous_ = fs::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Anything but letters and digits becomes a dash, so the slash in a parameterized test's name,
  // as in "Suite/0", cannot turn into a nested folder.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  folder_ = fs::temp_directory_path() /
            ("zelvane-" + name + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder_);
  fs::current_path(folder_);
}

void ScratchFolder::TearDown() {
  // The process leaves the folder before it is deleted, so the current directory never points at a
  // removed one.
  fs::current_path(previous_);
  std::error_code ignored;
  // A test may have taken rights away from its folder; the owner needs them back to list and
  // delete what is in it. Errors go to the ignored code, so cleaning up does not throw.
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

void SampleShowFolder::SetUp() {
  ScratchFolder::SetUp();
  CopySampleShow();
}

std::string KitLaunch::KitOutputFile(const char* what) {
  // The process id keeps test programs running side by side apart. Runs within one process share
  // the same two names, so RunKit reads the files before it returns.
  return (fs::temp_directory_path() /
          ("zelvane-kit-" + std::string(what) + "-" + std::to_string(getpid())))
      .string();
}

KitResult RunKit(const KitLaunch& launch, std::chrono::seconds limit) {
  ChildLaunch started;
  started.command = {launch.program};
  started.command.insert(started.command.end(), launch.arguments.begin(), launch.arguments.end());
  started.argv0 = "zelvane-kit";
  started.input = launch.input;
  started.output = launch.output;
  started.errors = launch.errors;
  started.outputDescriptor = launch.outputDescriptor;
  started.ignorePipeSignal = launch.ignorePipeSignal;
  started.addressSpace = launch.addressSpace;
  started.processes = launch.processes;
  started.asNobody = launch.processes != 0;
  if (!launch.path.empty()) started.environment.push_back("PATH=" + launch.path);
  const auto start = std::chrono::steady_clock::now();
  Child kit(started);
  KitResult ran;
  // Signal 0 means there is nothing to send, so the loop starts as if it had been sent already.
  bool signalled = launch.signal == 0;
  while (kit.Running()) {
    const auto now = std::chrono::steady_clock::now();
    // A given signalWhen decides alone and signalAfter is then not consulted; either way the
    // signal goes out once.
    if (!signalled &&
        (launch.signalWhen ? launch.signalWhen(kit.Pid()) : now - start >= launch.signalAfter)) {
      kit.Signal(launch.signal);
      signalled = true;
    }
    // On this path the result keeps its empty out and zero seconds; only the code and the error
    // text are filled in.
    if (now - start > limit) {
      ran.code = kit.WaitForEnd(std::chrono::milliseconds(0));  // killed: -1
      ran.err = ReadText(launch.errors.empty() ? "/dev/null" : launch.errors);
      return ran;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ran.code = kit.WaitForEnd(std::chrono::milliseconds(0));
  // Only a file holds what was written (/dev/full would read as endless zeros).
  if (!launch.output.empty() && launch.outputDescriptor < 0 && fs::is_regular_file(launch.output))
    ran.out = ReadText(launch.output);
  if (!launch.errors.empty()) ran.err = ReadText(launch.errors);
  std::error_code ignored;
  // Only the default names are removed, so files a test named itself stay for it to inspect.
  for (const char* what : {"out", "errors"}) fs::remove(KitLaunch::KitOutputFile(what), ignored);
  return ran;
}

KitResult RunKit(std::vector<std::string> arguments) {
  KitLaunch launch;
  launch.arguments = std::move(arguments);
  return RunKit(launch);
}

KitResult RunKitWords(const std::string& words) {
  std::vector<std::string> arguments;
  std::istringstream in(words);
  for (std::string word; in >> word;) arguments.push_back(word);
  return RunKit(std::move(arguments));
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length check comes first because size() - 5 would wrap around for shorter names. A file
    // called just ".part" does not count, "a.part" does.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) found.push_back(name);
  }
  return found;
}

bool HasChildProcess(pid_t process) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes, and processes that ended meanwhile, give no line
    // and are passed over.
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // Reading starts after the last parenthesis: "42 (a) b) S 7" leaves "S 7", so the parent is 7.
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = 0;
    if (rest >> state >> parent && parent == process) return true;
  }
  return false;
}

ShowRun RunWholeShow(long frameLimit, std::function<void()> onFrame) {
  ShowRun run;
  const harness::FrameObserver observer = harness::TraceObserver([&](const std::string& line) {
    if (onFrame) onFrame();
    run.lines.push_back(line);
    return true;
  });
  harness::Frames frames;
  // A limit of 0 leaves the default end of the frame range in place.
  if (frameLimit) frames.to = frameLimit;
  ::testing::internal::CaptureStderr();
  run.exitCode = harness::RunShow(frames, observer).code;
  run.report = ::testing::internal::GetCapturedStderr();
  headless::ClearMessages();
  return run;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened yields an empty string, not an error.
  return text.str();
}

#if defined(__linux__)
ModesCount::ModesCount() {
  // Version 3 of the call fills two structures of three 32-bit words each, 24 bytes, which is what
  // the six words of saved_ hold.
  static_assert(sizeof saved_ == 2 * sizeof(__user_cap_data_struct));
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  auto* saved = reinterpret_cast<__user_cap_data_struct*>(saved_);
  if (syscall(SYS_capget, &header, saved) != 0) return;
  __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
  // Both rights have numbers below 32 and so sit in the first structure. Only the effective set
  // loses them; they stay permitted, which is what lets the destructor raise them again.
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
