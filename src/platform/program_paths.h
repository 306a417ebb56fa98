// Where the editor finds its own files: the default log folder and the help pages, in the build
// tree and in the installed layout.
#pragma once

#include <string>

#include "platform/install_layout.h"

namespace zeljob {

// The log folder offered for a new job: <program folder>/../log in the build tree, the user's
// own folder (UserDefaultLogFolder) for an installed program.
std::string DefaultLogFolder();
// <program folder>/../help when that folder exists, else <program folder>/../share/zeljob/help.
std::string HelpFolder();

}  // namespace zeljob
