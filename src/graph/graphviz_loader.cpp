#include "graph/graphviz_loader.h"

#include <cstring>
#include <mutex>

#include "platform/install_layout.h"
#include "platform/module_table.h"

namespace zeljob {

const GraphvizInterface* LoadGraphvizModuleFile(const std::string& path, std::string& why) {
  return OpenModuleTable<GraphvizInterface>(
      path, kGraphvizEntryName,
      [&path](const GraphvizInterface& table, std::string& refused) {
        if (table.interface_version == kGraphvizInterfaceVersion &&
            std::strcmp(table.program_version, ZELJOB_VERSION) == 0 &&
            table.graph_size == sizeof(JobGraph) && table.layout_size == sizeof(JobGraphLayout))
          return true;
        refused = path + ": it belongs to another build (zeljob " + table.program_version +
                  "), this is zeljob " + ZELJOB_VERSION;
        return false;
      },
      why);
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
