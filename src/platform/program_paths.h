// Where the program finds its own files: its folder, the default log folder beside it and the
// help pages (in the build tree and in the installed layout).
#pragma once

#include <string>

namespace zeljob {

// The folder of the running executable, without a trailing '/'; "." when it cannot be read.
std::string ProgramFolder();
// <program folder>/../log
std::string DefaultLogFolder();
// <program folder>/../help when that folder exists, else <program folder>/../share/zeljob/help.
std::string HelpFolder();

}  // namespace zeljob
