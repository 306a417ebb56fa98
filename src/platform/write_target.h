// The file that a write to a path replaces: the path with its symbolic links followed, each one
// only when no other user could have planted it, so that a link in a shared folder cannot turn
// a report, a job file or a launcher into a write over someone else's file.
#pragma once

#include <string>

namespace zeljob {

// Follows the links of `path` (the last name and the folders on the way) and gives in `target`
// the path they lead to, absolute and without links; a missing rest is taken as it stands. A
// link is followed when it belongs to the user the program runs as, or when the folder that
// holds it belongs to that user or root and no one else may write to it. False for any other
// link, with `reason` naming it ("/tmp/shared/admin.htm is a link another user could have
// made"), and for too many links or a folder that cannot be read, with the system's reason.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& reason);

}  // namespace zeljob
