// Replacing a file in one step: the new contents go to a temporary file in the target's folder,
// are flushed to disk and renamed over the target, so the old file survives any failure.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// Writes `data` as the file `path`. An existing target keeps its permission bits (and, where
// allowed, its owner); a symbolic link is followed and the file it names is replaced. On
// failure returns false, leaves the target as it was and puts the system's reason in `error`.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error);

}  // namespace zeljob
