// The folder chooser of the log file directory, through the message seam's folder request.
#pragma once

#include <string>

namespace zeljob {

// `start_folder` loses one trailing '/' (the caller sees it); the result is the chosen folder
// without a trailing '/' (unless it is the root), or empty when the user cancelled.
std::string BrowseForFolder(std::string& start_folder, const std::string& title);

// The path without its last character when that is a '/'; otherwise unchanged.
std::string StripTrailingSlash(const std::string& path);

}  // namespace zeljob
