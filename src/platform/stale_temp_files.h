// The temporary files that an AtomicFile with an owner tag names after its target and locks
// while it writes: how they are named, and removing those a killed writer left behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zeljob {

// ".<target file name>.<tag>." ; a temporary's name is this followed by six ASCII letters or
// digits (as mkstemp makes them).
std::string TempNamePrefix(std::string_view target_name, std::string_view tag);

// True when `name` is `prefix` followed by exactly six ASCII letters or digits.
bool IsTempName(std::string_view name, std::string_view prefix);

// Removes from the folder `dir_fd` each temporary of `prefix` that no writer holds locked and
// that is a regular file with a single link, owned by `owner` or by the running user. Nothing
// else is touched: links are neither followed nor removed, and other names, folders, FIFOs,
// files of other users and files a live writer holds stay. Returns how many were removed.
std::size_t RemoveStaleTempFiles(int dir_fd, std::string_view prefix, uid_t owner);

}  // namespace zeljob
