#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "files/encoder.h"
#include "files/encoder_system.h"
#include "files/interrupt.h"
#include "files/output.h"

extern char** environ;

namespace {

std::atomic<int> Running{0};
void (*PreviousPipe)(int) = SIG_DFL;

}  // namespace

namespace files {

const char PathListSeparator = ':';
const char* const ProgramSuffix = "";

bool IsExecutable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace files

bool StartEncoder(const char* program, const std::vector<std::string>& arguments, Output& output,
                  Encoder& encoder, std::string& error) {
  // The program writes into the descriptor the kit opened (a temporary made exclusively, or the
  // stream), handed over as descriptor 3: it never opens a name of its own, so a name beginning
  // with '-' is never taken for an option and a planted link is never followed.
  int frames[2];
  if (pipe(frames) != 0) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return false;
  }
  fcntl(frames[0], F_SETFD, FD_CLOEXEC);
  fcntl(frames[1], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
  // A frame is megabytes; the default 64 KiB pipe makes the kit and the encoder take turns
  // waiting for each other. As large as the system lets us (its pipe-max-size, 1 MiB by default).
  for (int size = 8 << 20; size >= 1 << 20; size /= 2)
    if (fcntl(frames[1], F_SETPIPE_SZ, size) >= 0) break;
#endif
  const int source = fcntl(output.Descriptor(), F_DUPFD_CLOEXEC, 10);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // A temporary is a regular file, which ffmpeg may seek in (the mp4 index); a stream is not.
  words.push_back(output.Temporary().empty() ? "pipe:3" : "file:/dev/fd/3");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, frames[0], 0);
  if (source >= 0) posix_spawn_file_actions_adddup2(&actions, source, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // Held until the child is known, so that an interruption always ends it too.
  HeldInterrupts held;
  const int failed =
      source < 0 ? errno : posix_spawnp(&pid, program, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(frames[0]);
  if (source >= 0) close(source);
  if (failed != 0) {
    close(frames[1]);
    error = std::string("cannot start ") + program + ": " + std::strerror(failed);
    errno = failed;
    return false;
  }
  Running.store(pid);
  PreviousPipe = signal(SIGPIPE, SIG_IGN);
  encoder.pid = pid;
  encoder.input = frames[1];
  encoder.started = true;
  return true;
}

bool FeedEncoder(Encoder& encoder, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(encoder.input, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int FinishEncoder(Encoder& encoder, bool&) {
  close(encoder.input);
  encoder.input = -1;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(encoder.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  Running.store(0);
  signal(SIGPIPE, PreviousPipe);
  if (waited < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void EndEncoderNow() {
  const int child = Running.exchange(0);
  if (child > 0) {
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
}
