/*
 * Looks through the folders of PATH in order for a regular file the system half calls executable,
 * and stops at the first one.
 */
#include "files/encoder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/encoder_system.h"

bool ProgramOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string folders = path;
  // With <= a separator at the very end still yields its empty entry: for "/bin:" start becomes 5,
  // the size.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(files::PathListSeparator, start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry means the current folder.
    const std::filesystem::path folder(end > start ? folders.substr(start, end - start) : ".");
    const std::filesystem::path candidate = folder / (std::string(program) + files::ProgramSuffix);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored) &&
        files::IsExecutable(candidate.string()))
      return true;
    start = end + 1;
  }
  return false;
}
