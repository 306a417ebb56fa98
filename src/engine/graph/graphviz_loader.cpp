#include "engine/graph/graphviz_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "platform/install_layout.h"

namespace zeljob {

const GraphvizInterface* LoadGraphvizModuleFile(const std::string& path, std::string& why) {
  // Everything bound now: a module whose Graphviz libraries are missing fails here, not in the
  // middle of a layout.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : path + ": cannot be loaded";
    return nullptr;
  }
  const auto entry = reinterpret_cast<GraphvizEntry>(::dlsym(handle, kGraphvizEntryName));
  const GraphvizInterface* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr) {
    why = path + ": it has no " + kGraphvizEntryName;
  } else if (table->interface_version != kGraphvizInterfaceVersion ||
             std::strcmp(table->program_version, ZELJOB_VERSION) != 0 ||
             table->graph_size != sizeof(JobGraph) ||
             table->layout_size != sizeof(JobGraphLayout)) {
    why = path + ": it belongs to another build (zeljob " + table->program_version +
          "), this is zeljob " + ZELJOB_VERSION;
  } else {
    return table;  // kept loaded for the rest of the program
  }
  ::dlclose(handle);
  return nullptr;
}

const GraphvizInterface* LoadGraphvizModule(std::string& why) {
  static std::once_flag once;
  static const GraphvizInterface* table = nullptr;
  static std::string failure;
  std::call_once(
      once, [] { table = LoadGraphvizModuleFile(GraphvizModuleFile(ProgramFolder()), failure); });
  if (table == nullptr) why = failure;
  return table;
}

bool LayOutWithGraphviz(const JobGraph& graph, JobGraphLayout& layout) {
  // A missing or refused module is a layout Graphviz could not make: the caller draws the
  // layered one, as for any other failure of dot, and says nothing.
  std::string why;
  const GraphvizInterface* graphviz = LoadGraphvizModule(why);
  return graphviz != nullptr && graphviz->lay_out(graph, layout);
}

}  // namespace zeljob
