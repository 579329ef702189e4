/*
 * Writes a named output on Windows by path alone: the folder arguments go unused, and
 * OpenNamedOutput passes -1 for the folder. A regular file or a new name gets a temporary, which
 * PutInPlace moves over the target; a device is opened as it stands.
 */
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/output.h"
#include "files/output_system.h"
#include "files/system.h"
#include "files/temporaries.h"

bool NamesADescriptor(const std::string&) {
  return false;
}

namespace files {

void PrepareStandardOutput() {
  // In text mode the C runtime would write each byte 0x0A as 0x0D 0x0A.
  _setmode(1, _O_BINARY);
}

std::string NameInFolder(const std::string& path) {
  return path;
}

int CreateExclusive(int, const std::string& path, unsigned) {
  // _O_EXCL makes a taken name fail instead of opening the file there. _O_NOINHERIT keeps a child
  // process from holding the file open, which would block its renaming or removal.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

int OpenForWriting(const std::string& path) {
  // Without _O_CREAT a name that does not exist fails rather than becoming a file.
  return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool PutInPlace(int, const std::string& temporary, const std::string& target, std::string& why) {
  if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  why = "the system refused to replace it";
  return false;
}

// Windows holds no folder open: an open file's folder cannot be renamed there anyway.
void RemoveFile(int, const std::string& path) {
  _unlink(path.c_str());
}

void CloseFolder(int) {}

void RemoveDeadTemporaries(int, const std::string& target) {
  const std::string folder = FolderOf(target);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.part").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> dead;
  do {
    uint64_t process = 0, start = 0;
    // The pattern matches every .part file, so the name decides. One with this process's own
    // number stays, whatever its start time.
    if (IsTemporaryOf(found.cFileName, target, process, start) && process != ProcessId() &&
        !ProcessRuns(process, start))
      dead.push_back(folder + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // A live writer's file is open, and Windows deletes no open file.
  for (const std::string& path : dead) _unlink(path.c_str());
}

bool OpenNamedOutput(Output& out, const std::string& name, std::string& error) {
  struct _stat64 info;
  // A name that cannot be looked up, as when it does not exist yet, goes on to MakeTemporary.
  if (_stat64(name.c_str(), &info) == 0) {
    if (info.st_mode & _S_IFDIR) {
      error = "cannot write '" + name + "': it is a folder";
      return false;
    }
    // NUL, CON and other devices.
    if (!(info.st_mode & _S_IFREG)) return out.OpenStream(name, error);
  }
  return out.MakeTemporary(-1, name, 0, error);
}

}  // namespace files
