// Writes a file whole or not at all: the text goes to a temporary file in the target's folder,
// which then replaces the target by a rename, so a reader never sees half a report.
#pragma once

#include <string>
#include <string_view>

namespace zeljob::repbuilder {

// Returns false with `error` set when the file could not be written; the target is then
// unchanged and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error);

}  // namespace zeljob::repbuilder
