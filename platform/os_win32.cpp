// Files, module lookup and process exit on Windows. The system's own error codes are the ones the
// show's messages are keyed on, so they pass through unchanged.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "platform/text_win32.h"

namespace platform {

struct File {
  HANDLE handle;
};

namespace {

int LastError() {
  const DWORD error = GetLastError();
  // A failure that sets no code still must not read as success.
  return error == 0 ? 31 : static_cast<int>(error);
}

}  // namespace

// Windows hands every program its own standard handles, or none, which the C runtime tolerates.
void ReserveStandardDescriptors() {}

int OpenFileForReading(const char* name, File*& file) {
  file = nullptr;
  const HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = new File{handle};
  return 0;
}

int ReadFromFile(File* file, void* buffer, size_t count, size_t& got) {
  got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const size_t left = count - got;
    const DWORD ask = static_cast<DWORD>(
        left < std::numeric_limits<DWORD>::max() ? left : std::numeric_limits<DWORD>::max());
    DWORD n = 0;
    if (!ReadFile(file->handle, out + got, ask, &n, nullptr)) return LastError();
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int FileSize(File* file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file->handle, &value)) return LastError();
  size = static_cast<uint64_t>(value.QuadPart);
  return 0;
}

int SeekFile(File* file, uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(file->handle, to, nullptr, FILE_BEGIN)) return LastError();
  return 0;
}

int CloseFile(File* file) {
  const int result = CloseHandle(file->handle) ? 0 : LastError();
  delete file;
  return result;
}

void ExitProcessNow(unsigned code) {
  std::fflush(nullptr);
  ExitProcess(code);
}

void LocateAddress(const void* address, char* name, size_t nameSize, uintptr_t& offset) {
  offset = 0;
  std::snprintf(name, nameSize, "%s", "");
  HMODULE module = nullptr;
  // No reference taken: the module holding our own code is never unloaded anyway.
  if (address && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    static_cast<LPCSTR>(address), &module))
    offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module);
  else
    module = GetModuleHandleA(nullptr);  // an unknown site: the program file, offset 0
  char path[MAX_PATH + 1] = "";
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  path[length <= MAX_PATH ? length : MAX_PATH] = '\0';
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  std::snprintf(name, nameSize, "%s", base);
}

std::string ProgramFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return "";
  path.resize(length);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : Utf8(path.substr(0, slash));
}

}  // namespace platform
