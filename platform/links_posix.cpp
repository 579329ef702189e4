// The rule for links in shared folders (links.h) on Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/links.h"

namespace platform {

namespace {

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the link `path`, whose own status is `link`, may be followed by this process: 1 or 0,
// or -1 with errno when its folder cannot be looked at.
int MayFollow(const std::string& path, const struct stat& link) {
  const std::string folder = FolderPart(path);
  struct stat held;
  if (stat(folder.empty() ? "." : folder.c_str(), &held) != 0) return -1;
  const bool shared = (held.st_mode & S_ISVTX) && (held.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == held.st_uid;
}

}  // namespace

bool FollowLinks(std::string& path, std::string& refused) {
  refused.clear();
  for (int hops = 0; hops < 40; ++hops) {
    // "link/" is the link too: the system follows it to a folder.
    std::string link = path;
    while (link.size() > 1 && link.back() == '/') link.pop_back();
    struct stat info;
    if (lstat(link.c_str(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) return true;
    path = link;
    const int may = MayFollow(path, info);
    if (may < 0) return false;
    if (may == 0) {
      refused = path;
      errno = EACCES;
      return false;
    }
    std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    if (length < 0) return false;
    if (static_cast<size_t>(length) >= target.size() - 1) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(target.data(), static_cast<size_t>(length));
    path = !next.empty() && next[0] == '/' ? next : FolderPart(path) + next;
  }
  errno = ELOOP;
  return false;
}

int OpenFollowingLinks(const std::string& path, int flags, std::string& refused) {
  std::string followed = path;
  if (FollowLinks(followed, refused)) return open(followed.c_str(), flags | O_NOFOLLOW);
  if (!refused.empty()) return -1;
  return open(path.c_str(), flags);
}

std::string RefusedLinkReason(const std::string& link) {
  return "'" + link +
         "' is another user's link in a shared folder (sticky, writable by all) and is not "
         "followed";
}

}  // namespace platform
