// Finds and loads the Graphviz module the first time a layout asks for dot, from where the
// running program lies; a run, `--version` or `--check` never loads it and so maps no Graphviz
// library.
#pragma once

#include <string>

#include "graph/graphviz_interface.h"

namespace zeljob {

// The module's table, loaded on the first call and kept for the rest of the program; nullptr
// when the module is missing, cannot be loaded or belongs to another build, with `why` naming
// the file and the reason.
const GraphvizInterface* LoadGraphvizModule(std::string& why);

// The same for the module file at `path`, loaded anew (kept loaded when it is accepted).
const GraphvizInterface* LoadGraphvizModuleFile(const std::string& path, std::string& why);

}  // namespace zeljob
