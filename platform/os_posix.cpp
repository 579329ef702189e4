// Files, module lookup and process exit on Linux and macOS.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/links.h"
#include "platform/platform.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The module is the .wasm file the page or node loaded.
EM_JS(void, WasmFileName, (char* name, int size), {
  var file =
      String(typeof wasmBinaryFile == "string" ? wasmBinaryFile : "").split('?')[0].split('#')[0];
  var slash = Math.max(file.lastIndexOf('/'), file.lastIndexOf(String.fromCharCode(92)));
  stringToUTF8(file.substring(slash + 1), name, size);
});
#endif

namespace platform {

struct File {
  int descriptor;
};

namespace {

// The error codes as Windows numbers them, which is what the show's messages are keyed on.
int WindowsCode(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    default:
      return error;
  }
}

// Windows tells a missing file (2) from a missing folder on its way (3).
int MissingCode(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (!slash) return 2;
  std::string folder(name, static_cast<size_t>(slash - name));
  struct stat info;
  if (folder.empty() || (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return 2;
  return 3;
}

}  // namespace

int OpenFileForReading(const char* name, File*& file) {
  file = nullptr;
  // Non-blocking, so that a named pipe in place of a show file cannot stall the open.
  // Another user's link in a shared folder is refused as Windows refuses a file it may not read.
  std::string refused;
  const int descriptor = OpenFollowingLinks(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, refused);
  if (!refused.empty()) return 5;
  if (descriptor < 0) {
    const int error = errno;
    // A Unix socket cannot be opened; like a folder or a pipe it is access denied.
    struct stat info;
    if (error == ENXIO && stat(name, &info) == 0 && S_ISSOCK(info.st_mode)) return 5;
    return error == ENOENT ? MissingCode(name) : WindowsCode(error);
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
      S_ISSOCK(info.st_mode)) {
    // A folder opens here, but not on Windows, where it is access denied; a pipe or socket
    // would wait for a writer forever, so it is refused the same way.
    close(descriptor);
    return 5;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file = new File{descriptor};
  return 0;
}

int ReadFromFile(File* file, void* buffer, size_t count, size_t& got) {
  got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const ssize_t n = read(file->descriptor, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WindowsCode(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int FileSize(File* file, uint64_t& size) {
  struct stat info;
  if (fstat(file->descriptor, &info) != 0) return WindowsCode(errno);
  size = static_cast<uint64_t>(info.st_size);
  return 0;
}

int SeekFile(File* file, uint64_t position) {
  if (lseek(file->descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
    return WindowsCode(errno);
  return 0;
}

int CloseFile(File* file) {
  const int result = close(file->descriptor) == 0 ? 0 : WindowsCode(errno);
  delete file;
  return result;
}

void ReserveStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int taken = open("/dev/null", O_RDONLY);
    if (taken >= 0 && taken != descriptor) {
      dup2(taken, descriptor);
      close(taken);
    }
  }
}

void ExitProcessNow(unsigned code) {
  std::fflush(nullptr);
  _exit(static_cast<int>(code));
}

void LocateAddress(const void* address, char* name, size_t nameSize, uintptr_t& offset) {
#if defined(__EMSCRIPTEN__)
  // WebAssembly code has no addresses; the runtime gives its raise site's number instead.
  offset = reinterpret_cast<uintptr_t>(address);
  WasmFileName(name, static_cast<int>(nameSize));
#else
  offset = 0;
  std::snprintf(name, nameSize, "%s", "");
  char path[4096] = "";
  Dl_info info;
  if (dladdr(address, &info) && info.dli_fbase) {
    offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    if (info.dli_fname) std::snprintf(path, sizeof path, "%s", info.dli_fname);
  }
  // The main program's own path is not always known to the loader; ask the system.
#if defined(__APPLE__)
  uint32_t length = sizeof path;
  if (path[0] == '\0' || std::strchr(path, '/') == nullptr) _NSGetExecutablePath(path, &length);
#else
  if (path[0] == '\0' || std::strchr(path, '/') == nullptr) {
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
  }
#endif
  const char* slash = std::strrchr(path, '/');
  std::snprintf(name, nameSize, "%s", slash ? slash + 1 : path);
#endif
}

std::string ProgramFolder() {
  char path[4096] = "";
#if defined(__APPLE__)
  uint32_t length = sizeof path;
  if (_NSGetExecutablePath(path, &length) != 0) return "";
#elif defined(__EMSCRIPTEN__)
  return "";
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
#endif
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
}

}  // namespace platform
