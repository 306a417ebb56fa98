// Finds and loads the program's windowed module (the editor and the message boxes) the first
// time it is needed, from where the running program lies; a run without a message box never
// loads it and so maps no Qt library.
#pragma once

#include <string>

#include "app/windowed_interface.h"

namespace zeljob {

// The module's table, loaded on the first call and kept for the rest of the program; nullptr
// when the module is missing, cannot be loaded or belongs to another build, with `why` naming
// the file and the reason.
const WindowedInterface* LoadWindowedModule(std::string& why);

}  // namespace zeljob
