#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "files/output.h"
#include "files/output_system.h"
#include "files/system.h"
#include "files/temporaries.h"
#include "platform/links.h"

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

std::string NameInFolder(const std::string& path) {
  return BaseNameOf(path);
}

int CreateExclusive(int folder, const std::string& path, unsigned mode) {
  const int descriptor = openat(folder, BaseNameOf(path).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // 0600 at first, then what the file would have been given (or already had).
  if (descriptor >= 0) fchmod(descriptor, static_cast<mode_t>(mode));
  return descriptor;
}

int OpenForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

bool PutInPlace(int folder, const std::string& temporary, const std::string& target,
                std::string& why) {
  // Renamed or removed meanwhile, the folder is not where the user asked for the file.
  const std::string path = FolderOf(target).empty() ? "." : FolderOf(target);
  struct stat held, named;
  if (fstat(folder, &held) != 0 || stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    why = "its folder was moved or removed while it was written";
    return false;
  }
  if (renameat(folder, BaseNameOf(temporary).c_str(), folder, BaseNameOf(target).c_str()) == 0)
    return true;
  why = Reason(errno);
  return false;
}

void RemoveFile(int folder, const std::string& path) {
  if (folder >= 0)
    unlinkat(folder, BaseNameOf(path).c_str(), 0);
  else
    unlink(path.c_str());
}

void CloseFolder(int folder) {
  if (folder >= 0) close(folder);
}

namespace {

// What a folder held that may be a temporary (".NAME...part") when this process first wrote
// into it: a command that writes many files into one folder (render) reads the folder once, not
// once a file. A writer that was gone then is gone for good; one that ends later leaves its
// temporaries to the next run.
struct ReadFolder {
  dev_t device;
  ino_t inode;
  std::vector<std::string> names;
};
std::mutex ReadFoldersHeld;
std::vector<ReadFolder> ReadFolders;

std::vector<std::string> PossibleTemporaries(int folder) {
  std::vector<std::string> names;
  // A descriptor of its own to read the folder with (the held one may not allow reading).
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* entries = fdopendir(listing);
  if (!entries) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(entries)) {
    const size_t length = std::strlen(entry->d_name);
    if (entry->d_name[0] == '.' && length > 5 && !std::strcmp(entry->d_name + length - 5, ".part"))
      names.emplace_back(entry->d_name);
  }
  closedir(entries);
  return names;
}

}  // namespace

void RemoveDeadTemporaries(int folder, const std::string& target) {
  struct stat info;
  if (fstat(folder, &info) != 0) return;
  const std::lock_guard<std::mutex> lock(ReadFoldersHeld);
  auto read = std::find_if(ReadFolders.begin(), ReadFolders.end(), [&](const ReadFolder& f) {
    return f.device == info.st_dev && f.inode == info.st_ino;
  });
  if (read == ReadFolders.end())
    read = ReadFolders.insert(ReadFolders.end(),
                              ReadFolder{info.st_dev, info.st_ino, PossibleTemporaries(folder)});
  std::vector<std::string>& names = read->names;
  for (size_t i = 0; i < names.size();) {
    uint64_t process = 0, start = 0;
    if (IsTemporaryOf(names[i], target, process, start) && process != ProcessId() &&
        !ProcessRuns(process, start)) {
      unlinkat(folder, names[i].c_str(), 0);
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

namespace {

// The folder `path` lies in, held open; -1 with errno.
int OpenFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path).empty() ? "." : FolderOf(path);
#ifdef O_PATH
  return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

}  // namespace

bool OpenNamedOutput(Output& out, const std::string& name, std::string& error) {
  struct stat info;
  const bool present = lstat(name.c_str(), &info) == 0;
  if (!present && errno != ENOENT) {
    error = "cannot write '" + name + "': " + Reason(errno);
    return false;
  }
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
    // Checked link by link before anything is written through them. A chain may end in a
    // descriptor's name (/dev/stdout), which the system follows on from there.
    std::string followed = name, refused;
    const bool ended = platform::FollowLinks(followed, refused);
    const int why = errno;
    if (!refused.empty()) {
      error = "cannot write '" + name + "': " + platform::RefusedLinkReason(refused);
      return false;
    }
    if (stat(name.c_str(), &info) != 0) {
      error = "cannot write '" + name + "': " +
              (errno == ENOENT ? std::string("it is a link to a file that does not exist")
                               : Reason(errno));
      return false;
    }
    // The link stays; a regular file it leads to is replaced beside itself.
    if (S_ISREG(info.st_mode)) {
      if (!ended) {
        error = "cannot write '" + name + "': " + Reason(why);
        return false;
      }
      target = followed;
    }
  }
  if (present && S_ISDIR(info.st_mode)) {
    error = "cannot write '" + name + "': it is a folder";
    return false;
  }
  // A device or a named pipe (perhaps behind a link such as /dev/stdout): a stream.
  if (present && !S_ISREG(info.st_mode)) return out.OpenStream(name, error);
  const mode_t mode = present ? (info.st_mode & 0777) : (0666 & ~CreationMask);
  const int folder = OpenFolderOf(target);
  if (folder < 0) {
    error = "cannot write '" + name + "': " + Reason(errno);
    return false;
  }
  return out.MakeTemporary(folder, target, mode, error);
}

}  // namespace files
