/*
 * Forks a process, sets up its descriptors, environment, limits and user between fork and exec,
 * then lets the parent poll, pause, signal or wait for it. Setup failures that are checked end the
 * child with codes 124 to 127, so they reach the parent as ordinary exit codes. Running, Pause and
 * WaitForEnd reap the child, and exited_ keeps its pid from being waited on again.
 */
#include "tests/child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/fixtures.h"

namespace {

constexpr uid_t Nobody = 65534;

// In the child: `name` opened on `descriptor`, or the descriptor closed for an empty name.
void Place(const std::string& name, int descriptor, int flags) {
  if (name.empty()) {
    close(descriptor);
    return;
  }
  const int opened = open(name.c_str(), flags, 0644);
  if (opened < 0) _exit(125);
  // open takes the lowest free number, which is already the wanted one if that descriptor was
  // closed; closing it then would undo the redirection.
  if (opened != descriptor) {
    dup2(opened, descriptor);
    close(opened);
  }
}

}  // namespace

Child::Child(const ChildLaunch& launch) : errors_(launch.errors) {
  // Only the child changes folder, so the parent needs the joined path to read the same file:
  // "log" in "/tmp/a" becomes "/tmp/a/log".
  if (!errors_.empty() && !launch.folder.empty() && errors_[0] != '/')
    errors_ = launch.folder + "/" + errors_;
  pid_ = fork();
  if (pid_ != 0) return;
  if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
  Place(launch.input, 0, O_RDONLY);
  if (launch.outputDescriptor >= 0) {
    dup2(launch.outputDescriptor, 1);
  } else {
    Place(launch.output, 1, O_WRONLY | O_CREAT | O_TRUNC);
  }
  Place(launch.errors, 2, O_WRONLY | O_CREAT | (launch.appendErrors ? O_APPEND : O_TRUNC));
  for (const std::string& setting : launch.environment) {
    // "A=b=c" sets A to "b=c", "A=" sets it empty, and a bare "A" removes it.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      unsetenv(setting.c_str());
    } else {
      setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
    }
  }
  if (launch.ignorePipeSignal) signal(SIGPIPE, SIG_IGN);
  if (launch.addressSpace) {
    const rlimit space{launch.addressSpace, launch.addressSpace};
    setrlimit(RLIMIT_AS, &space);
  }
  // The user goes last, since without root the group calls would be refused.
  if (launch.asNobody && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
    _exit(124);
  if (launch.processes) {
    const rlimit count{launch.processes, launch.processes};
    setrlimit(RLIMIT_NPROC, &count);
  }
  std::vector<char*> argv;
  for (const std::string& word : launch.command) argv.push_back(const_cast<char*>(word.c_str()));
  if (!launch.argv0.empty()) argv[0] = const_cast<char*>(launch.argv0.c_str());
  argv.push_back(nullptr);
  execvp(launch.command[0].c_str(), argv.data());
  _exit(127);
}

Child::~Child() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::Running() {
  if (exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) Record(status);
  return !exited_;
}

bool Child::Pause() {
  if (!Running()) return false;
  kill(pid_, SIGSTOP);
  int status = 0;
  // WUNTRACED makes this return on a stop as well as an end, so true means the child has really
  // stopped.
  if (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) Record(status);
  return !exited_;
}

void Child::Resume() {
  kill(pid_, SIGCONT);
}

void Child::Signal(int number) {
  kill(pid_, number);
}

int Child::WaitForEnd(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (Running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
    code_ = -1;
    return -1;
  }
  return code_;
}

std::string Child::Errors() const {
  return errors_.empty() ? "" : ReadText(errors_);
}

void Child::Record(int status) {
  exited_ = true;
  // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
