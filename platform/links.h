// Links in shared folders. Linux follows a link in a sticky folder that everyone may write (/tmp)
// only when it belongs to the user following it or to the folder's owner, but only where
// fs.protected_symlinks is set, and never for a program that reads links itself. These programs
// apply that rule themselves, everywhere: another user's link there may have been planted to
// make them replace or read a file they were never given.
#pragma once

#include <string>

namespace platform {

// Follows the chain of links `path` ends in, link by link, each target taken relative to its
// link's folder (a relative name stays relative). True with `path` where the chain ends; false
// with errno when a name on it cannot be read (ENOENT: a link to nothing), or with `refused`
// naming a link the rule does not let this process follow (errno EACCES).
bool FollowLinks(std::string& path, std::string& refused);

#ifndef _WIN32
// open(2) of `path` with `flags`, its links followed as FollowLinks does and the file where they
// end opened without following another (one put there meanwhile). The descriptor, or -1 with
// errno, and with `refused` naming a refused link. Where FollowLinks cannot go on (a descriptor's
// name such as /dev/stdin), the system follows the rest.
int OpenFollowingLinks(const std::string& path, int flags, std::string& refused);
#endif

// The reason, for a line of error, that the link `link` is not followed.
std::string RefusedLinkReason(const std::string& link);

}  // namespace platform
