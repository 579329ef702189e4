// Links on Windows (links.h). Windows has no sticky folders, a link is made only with a privilege
// (an administrator's, or Developer Mode), and the kit replaces a file by renaming over its name,
// which replaces a link itself, never its target: the system's own following is kept.
#include "platform/links.h"

namespace platform {

bool FollowLinks(std::string&, std::string& refused) {
  refused.clear();
  return true;
}

std::string RefusedLinkReason(const std::string& link) {
  return "'" + link + "' is a link that is not followed";
}

}  // namespace platform
