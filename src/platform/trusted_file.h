// Whether a file that others could have placed or changed (a run record, a line's log, a report
// of an earlier run) is the running user's own, so that acting on what it says cannot hand
// another user's choices to this one: the file and every folder on its way belong to that user
// or root, and no one else could have written or replaced any of them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace zeljob {

// "mallory (uid 1001)", or "uid 64123" for an id no account has.
std::string OwnerName(uid_t uid);

// The folder rule: `folder` belongs to the user the program runs as or root, and no one else
// may write to it; every folder above it belongs to that user or root too, and one that others
// may write to is sticky (they can add names there, but not take away or replace this one's).
// Links on the way are followed only as the link-checking writer follows them. False with a
// reason that names the folder and its owner or its mode.
bool IsTrustedFolder(const std::string& folder, std::string& reason);

// Opens `path` for reading (close-on-exec, without following a link in its place and without
// blocking on a FIFO) when the folder that holds it passes IsTrustedFolder and the file itself
// is a regular file of the user the program runs as or root that no one else may write to.
// The descriptor, or -1 with a reason that names the file and its owner.
int OpenTrustedFile(const std::string& path, std::string& reason);

// OpenTrustedFile, then the whole file into `out` when it holds at most `max_bytes` bytes.
bool ReadTrustedFile(const std::string& path, std::size_t max_bytes, std::string& out,
                     std::string& reason);

}  // namespace zeljob
