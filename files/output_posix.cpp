#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/output.h"
#include "files/output_system.h"
#include "files/system.h"

using files::Reason;

namespace {

// Read once at load, before any thread: umask cannot be read without setting it.
const mode_t CreationMask = [] {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}();

}  // namespace

bool NamesADescriptor(const std::string& name) {
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"})
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  return name == "/dev/stdout" || name == "/dev/stderr";
}

namespace {

// The number of the descriptor a name such as /dev/stdout or /dev/fd/3 stands for; -1 if none.
int DescriptorNamed(const std::string& name) {
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t length = std::strlen(prefix);
    if (name.compare(0, length, prefix) != 0) continue;
    char* end = nullptr;
    const long number = std::strtol(name.c_str() + length, &end, 10);
    if (end != name.c_str() + length && *end == '\0' && number >= 0 && number < 1 << 20)
      return static_cast<int>(number);
  }
  return -1;
}

}  // namespace

namespace files {

void PrepareStandardOutput() {}

int CreateExclusive(const std::string& path, unsigned mode) {
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // 0600 at first, then what the file would have been given (or already had).
  if (descriptor >= 0) fchmod(descriptor, static_cast<mode_t>(mode));
  return descriptor;
}

int OpenForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

bool PutInPlace(const std::string& temporary, const std::string& target, std::string& why) {
  if (rename(temporary.c_str(), target.c_str()) == 0) return true;
  why = Reason(errno);
  return false;
}

bool OpenNamedOutput(Output& out, const std::string& name, std::string& error) {
  struct stat info;
  const bool present = lstat(name.c_str(), &info) == 0;
  if (!present && errno != ENOENT) {
    error = "cannot write '" + name + "': " + Reason(errno);
    return false;
  }
  // /dev/stdout and the like: whatever the descriptor holds (a file the shell opened, a pipe)
  // is written through, as the shell's redirection means it.
  if (present && NamesADescriptor(name)) {
    // A closed standard descriptor holds a read-only placeholder (platform.h): opening its name
    // would write into /dev/null, and the output would be lost without a word.
    const int number = DescriptorNamed(name);
    const int flags = number >= 0 ? fcntl(number, F_GETFL) : O_WRONLY;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      error = "cannot write '" + name + "': " + Reason(EBADF);
      return false;
    }
    return out.OpenStream(name, error);
  }
  std::string target = name;
  if (present && S_ISLNK(info.st_mode)) {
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
      target = resolved;
      std::free(resolved);
    }
  }
  if (present && S_ISDIR(info.st_mode)) {
    error = "cannot write '" + name + "': it is a folder";
    return false;
  }
  // A device or a named pipe (perhaps behind a link such as /dev/stdout): a stream.
  if (present && !S_ISREG(info.st_mode)) return out.OpenStream(name, error);
  const mode_t mode = present ? (info.st_mode & 0777) : (0666 & ~CreationMask);
  return out.MakeTemporary(target, mode, error);
}

}  // namespace files
