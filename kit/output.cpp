/*
 * Turns a name into an open Output, takes its bytes and puts the finished file in place.
 * OpenOutput picks standard output, a stream or a temporary; WriteOutput fills it, and then either
 * FinishOutput renames the temporary over the target or AbandonOutput removes it. Each temporary
 * also holds a slot in a table shared by all threads, from which the signal handler and
 * AbandonAllOutputs delete what is unfinished. InstallOutputCleanup belongs before the first
 * OpenOutput, since it sets the handlers and reads the mask that gives new files their
 * permissions.
 */
#include "kit/output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Temporaries being written, for the signal handler: a fixed table, since the handler may not
// allocate or lock. A slot is Claimed only while its owner, with signals blocked, makes the file.
enum SlotState : int { Free = 0, Claimed = 1, Owned = 2 };
constexpr int SlotCount = 64;
// Room for 4096 characters and the ending zero; ClaimSlot refuses a longer path rather than cut
// it, as a cut name could delete another file.
constexpr size_t SlotPath = 4097;
// The path may be read only while the state is Owned: ClaimSlot fills it under Claimed, and
// MakeTemporary moves on to Owned once the file exists.
struct Slot {
  std::atomic<int> state{Free};
  std::atomic<int> descriptor{-1};  // Windows deletes no file that is still open
  char path[SlotPath];
};
Slot Slots[SlotCount];
std::atomic<bool> Ending{false};
std::atomic<const char*> InterruptLine{"zelvane-kit: interrupted\n"};

std::atomic<bool> OwnLine{false};  // a command chose its line (record: the video, always)
#ifndef _WIN32
std::atomic<int> Child{0};
mode_t CreationMask = 022;
#endif

// How many it removed.
int RemoveTemporaries() {
  int removed = 0;
  for (Slot& slot : Slots) {
    // Another thread is between claiming and owning, so its file may already exist. The wait is
    // short, and that thread cannot be the one interrupted here, because it holds the signals
    // back.
    while (slot.state.load() == Claimed) {
    }
    if (slot.state.load() != Owned) continue;
#ifdef _WIN32
    const int descriptor = slot.descriptor.exchange(-1);
    if (descriptor >= 0) _close(descriptor);
    removed += _unlink(slot.path) == 0;
#else
    removed += unlink(slot.path) == 0;
#endif
  }
  return removed;
}

// The exchange hands the child to one caller only, so it is not killed or waited for twice. The
// test for a positive number matters: kill with 0 would strike the whole process group.
void EndChild() {
#ifndef _WIN32
  const int child = Child.exchange(0);
  if (child > 0) {
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
#endif
}

// Only the first signal does the work; a later one returns at once. The child ends before the
// files go, so that it no longer writes to them. _exit skips exit handlers and stdio flushing,
// which may not run inside a signal handler. SIGINT, number 2, gives exit code 130.
extern "C" void EndOnSignal(int signal) {
  if (Ending.exchange(true)) return;
  EndChild();
  const bool removed = RemoveTemporaries() > 0;
  const char* line = InterruptLine.load();
  // A command with nothing unfinished (play, trace) just says it was interrupted.
  if (!removed && !OwnLine.load()) line = "zelvane-kit: interrupted\n";
#ifdef _WIN32
  _write(2, line, static_cast<unsigned>(std::strlen(line)));
#else
  const ssize_t ignored = write(2, line, std::strlen(line));
  (void)ignored;
#endif
  _exit(128 + signal);
}

std::string Reason(int error) {
  return std::strerror(error);
}

// The separator stays on: "out/a.mp4" gives "out/", and "a.mp4" gives an empty string, so a
// temporary name built from it lands in the target's own folder, where a rename need not cross
// file systems.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  return path.substr(Folder(path).size());
}

// A name not yet used: ".NAME.XXXXXXXX.part", NAME cut so the whole stays a legal file name.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto now =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
#ifdef _WIN32
  const uint64_t process = static_cast<uint64_t>(_getpid());
#else
  const uint64_t process = static_cast<uint64_t>(getpid());
#endif
  // Time, process, a running count and the attempt are mixed so that threads and processes started
  // together get different names. A clash is still possible, which is why the file is created
  // exclusively.
  uint64_t mix = now ^ (process << 32) ^ (uint64_t{counter++} << 16) ^ attempt;
  mix ^= mix >> 33, mix *= 0xff51afd7ed558ccdULL, mix ^= mix >> 33;
  char suffix[9];
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 8; ++i, mix /= 36) suffix[i] = digits[mix % 36];
  suffix[8] = '\0';
  // At most 1 + 200 + 1 + 8 + 5 = 215 bytes in all, below the usual limit of 255.
  const std::string base = BaseName(target).substr(0, 200);
  return Folder(target) + "." + base + "." + suffix + ".part";
}

// A slot for a temporary about to be made; -1 when all are taken or the path is too long.
int ClaimSlot(const std::string& path) {
  if (path.size() >= SlotPath) return -1;
  for (int i = 0; i < SlotCount; ++i) {
    // Set anew for each slot, because a failed exchange overwrites it with the state it found.
    int expected = Free;
    if (Slots[i].state.compare_exchange_strong(expected, Claimed)) {
      std::memcpy(Slots[i].path, path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

// The descriptor is cleared before the slot becomes free; the other way round, a thread that
// claimed it in between could lose its own descriptor.
void ReleaseSlot(int slot) {
  if (slot < 0) return;
  Slots[slot].descriptor.store(-1);
  Slots[slot].state.store(Free);
}

#ifndef _WIN32
// Signals held back while a temporary is made, so the handler never sees it half-registered.
struct HeldSignals {
  sigset_t previous;
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};
#endif

// Only a name already taken leads to another attempt; any other error ends the search. On success
// the slot is Owned and `out` holds the descriptor, the slot and the temporary's name.
bool MakeTemporary(Output& out, unsigned mode, std::string& error) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(out.target, attempt);
#ifndef _WIN32
    HeldSignals held;
#endif
    // Claimed before the file is created, so no temporary ever exists without a slot.
    const int slot = ClaimSlot(name);
    if (slot < 0) {
      error = "cannot write '" + out.name +
              "': " + (name.size() >= SlotPath ? Reason(ENAMETOOLONG) : "too many files at once");
      return false;
    }
#ifdef _WIN32
    const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    (void)mode;
#else
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
#endif
    const int openError = errno;
    if (fd < 0) {
      ReleaseSlot(slot);
      if (openError == EEXIST) continue;
      error = "cannot write '" + out.name + "': " + Reason(openError);
      return false;
    }
    Slots[slot].descriptor.store(fd);
    Slots[slot].state.store(Owned);
    out.descriptor = fd;
    out.slot = slot;
    out.temporary = name;
#ifndef _WIN32
    // mkstemp's 0600, widened to what the file would have been given (or already had).
    fchmod(fd, mode);
#endif
    // The handler may be running on another thread and have passed this slot while it was still
    // free, so the file is removed here.
    if (Ending.load()) {
      AbandonOutput(out);
      error = "interrupted";
      return false;
    }
    return true;
  }
  error = "cannot write '" + out.name + "': no unused temporary name beside it";
  return false;
}

#ifndef _WIN32
// A device, a pipe or what a descriptor name holds: written through as a stream, never replaced.
bool OpenStream(const std::string& name, Output& out, std::string& error) {
  // With target and temporary both empty, FinishOutput just closes the stream and AbandonOutput
  // deletes nothing. The open has no O_CREAT, so a name that has vanished meanwhile is an error,
  // not a new file.
  out.target.clear();
  out.descriptor = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (out.descriptor < 0) {
    error = "cannot write '" + name + "': " + Reason(errno);
    return false;
  }
  return true;
}
#endif

}  // namespace

// Only the pointer is kept, so the text must live until the process ends.
void SetInterruptLine(const char* line) {
  InterruptLine.store(line);
  OwnLine.store(true);
}

void InstallOutputCleanup(const char* line) {
  InterruptLine.store(line);
#ifdef _WIN32
  // The C runtime calls these on a thread of its own for Ctrl-C and Ctrl-Break.
  for (int signal : {SIGINT, SIGTERM, SIGBREAK}) {
    if (std::signal(signal, EndOnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
  }
#else
  // The mask can be read only by setting it, so it is 0 for a moment; call this before other
  // threads create files.
  const mode_t mask = umask(0);
  umask(mask);
  CreationMask = mask;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    sigaction(signal, nullptr, &previous);
    // A signal ignored from the start, as under nohup, must not begin to end the program.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = EndOnSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write is interrupted at once
    sigaction(signal, &action, nullptr);
  }
#endif
}

#ifndef _WIN32
// Pass 0 once the child has been waited for: its number may then belong to another process, which
// an interruption would kill.
void SetOutputChild(int pid) {
  Child.store(pid);
}
#endif

// An Output still held by a caller keeps its old slot number, which may soon belong to another
// file, so it must not be finished or abandoned after this.
void AbandonAllOutputs() {
  EndChild();
  RemoveTemporaries();
  for (Slot& slot : Slots) {
    slot.descriptor.store(-1);
    slot.state.store(Free);
  }
}

bool NamesADescriptor(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"})
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  return name == "/dev/stdout" || name == "/dev/stderr";
#endif
}

// Meaningful between OpenOutput and FinishOutput; a finished file has an empty temporary too.
bool IsStreamOutput(const Output& out) {
  return out.temporary.empty();
}

bool OpenOutput(const std::string& name, Output& out, std::string& error) {
  out = Output{};
  out.name = name;
  if (name.empty()) {
    error = "cannot write '': " + Reason(ENOENT);
    return false;
  }
  if (name == "-") {
    // Text still in the stdio buffer goes out first, since WriteOutput bypasses that buffer.
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(1, _O_BINARY);
#endif
    out.descriptor = 1;
    out.standardOutput = true;
    return true;
  }
#ifdef _WIN32
  struct _stat64 info;
  if (_stat64(name.c_str(), &info) == 0) {
    if (info.st_mode & _S_IFDIR) {
      error = "cannot write '" + name + "': it is a folder";
      return false;
    }
    if (!(info.st_mode & _S_IFREG)) {
      // NUL, CON and other devices.
      out.descriptor = _open(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
      if (out.descriptor < 0) {
        error = "cannot write '" + name + "': " + Reason(errno);
        return false;
      }
      return true;
    }
  }
  out.target = name;
  return MakeTemporary(out, 0, error);
#else
  struct stat info;
  const bool present = lstat(name.c_str(), &info) == 0;
  if (!present && errno != ENOENT) {
    error = "cannot write '" + name + "': " + Reason(errno);
    return false;
  }
  // With a mask of 022 a new file gets 0644; an existing one keeps its own permissions, set
  // further down.
  mode_t mode = 0666 & ~CreationMask;
  out.target = name;
  if (present && NamesADescriptor(name)) {
    // /dev/stdout and the like: whatever the descriptor holds (a file the shell opened, a pipe)
    // is written through, as the shell's redirection means it.
    return OpenStream(name, out, error);
  }
  if (present && S_ISLNK(info.st_mode)) {
    // Fills `info` anew with what the link leads to, so the checks for a folder or a device below
    // judge the destination.
    if (stat(name.c_str(), &info) != 0) {
      error = "cannot write '" + name + "': " +
              (errno == ENOENT ? std::string("it is a link to a file that does not exist")
                               : Reason(errno));
      return false;
    }
    if (S_ISREG(info.st_mode)) {
      // The link stays; its target is replaced beside itself.
      char* resolved = realpath(name.c_str(), nullptr);
      if (!resolved) {
        error = "cannot write '" + name + "': " + Reason(errno);
        return false;
      }
      out.target = resolved;
      std::free(resolved);
    }
  }
  if (present && S_ISDIR(info.st_mode)) {
    error = "cannot write '" + name + "': it is a folder";
    return false;
  }
  if (present && !S_ISREG(info.st_mode)) {
    // A device or a named pipe (perhaps behind a link such as /dev/stdout): a stream.
    return OpenStream(name, out, error);
  }
  if (present) mode = info.st_mode & 0777;
  return MakeTemporary(out, mode, error);
#endif
}

// Repeats until every byte is taken, as one call may accept only part. A size of 0 succeeds
// without a write. After a failure the output is still open, and the caller must abandon it.
bool WriteOutput(Output& out, const void* bytes, size_t size, std::string& error) {
  const auto* p = static_cast<const char*>(bytes);
  while (size > 0) {
#ifdef _WIN32
    // The result is an int, so a chunk stops at 1 GiB: 2.5 GiB goes out in at least three calls.
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = _write(out.descriptor, p, chunk);
#else
    const ssize_t n = write(out.descriptor, p, size);
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write '" + out.name + "': " + Reason(errno);
      return false;
    }
    // Without this, a descriptor that takes nothing would keep the loop running forever.
    if (n == 0) {
      error = "cannot write '" + out.name + "': " + Reason(EIO);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void CloseOutputDescriptor(Output& out) {
  // Forgotten before it is closed, because the number may be reused at once and the handler on
  // Windows would then close someone else's file.
  if (out.slot >= 0) Slots[out.slot].descriptor.store(-1);
  if (out.descriptor >= 0 && !out.standardOutput) {
#ifdef _WIN32
    _close(out.descriptor);
#else
    close(out.descriptor);
#endif
  }
  out.descriptor = -1;
}

// The slot is released last, so a signal midway still finds the file listed. A second call does
// nothing, as every field is reset.
void AbandonOutput(Output& out) {
  CloseOutputDescriptor(out);
  if (!out.temporary.empty()) {
    std::remove(out.temporary.c_str());
    out.temporary.clear();
  }
  ReleaseSlot(out.slot);
  out.slot = -1;
}

// A descriptor already closed by CloseOutputDescriptor counts as closed, and the rename still
// follows. Every failure path abandons the output, so the caller has nothing left to clean up.
bool FinishOutput(Output& out, std::string& error) {
  if (out.standardOutput) {
    out.descriptor = -1;
    return true;
  }
  if (out.slot >= 0) Slots[out.slot].descriptor.store(-1);
#ifdef _WIN32
  const bool closed = out.descriptor < 0 || _close(out.descriptor) == 0;
#else
  // Close can report a write error the system had put off, so it is checked before the old file is
  // replaced.
  const bool closed = out.descriptor < 0 || close(out.descriptor) == 0;
#endif
  const int closeError = errno;
  out.descriptor = -1;
  if (!closed) {
    error = "cannot write '" + out.name + "': " + Reason(closeError);
    AbandonOutput(out);
    return false;
  }
  if (out.temporary.empty()) return true;
#ifdef _WIN32
  const bool renamed =
      MoveFileExA(out.temporary.c_str(), out.target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  const std::string why = renamed ? std::string() : "the system refused to replace it";
#else
  const bool renamed = rename(out.temporary.c_str(), out.target.c_str()) == 0;
  const std::string why = renamed ? std::string() : Reason(errno);
#endif
  if (!renamed) {
    error = "cannot write '" + out.name + "': " + why;
    AbandonOutput(out);
    return false;
  }
  out.temporary.clear();
  ReleaseSlot(out.slot);
  out.slot = -1;
  return true;
}

// Nothing needs abandoning when OpenOutput fails, and FinishOutput cleans up after itself; only a
// failed write does.
bool WriteFileWhole(const std::string& name, const uint8_t* bytes, size_t size,
                    std::string& error) {
  Output out;
  if (!OpenOutput(name, out, error)) return false;
  if (!WriteOutput(out, bytes, size, error)) {
    AbandonOutput(out);
    return false;
  }
  return FinishOutput(out, error);
}

bool WriteFileWhole(const std::string& name, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  return WriteFileWhole(name, bytes.data(), bytes.size(), error);
}
