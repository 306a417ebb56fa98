/*
 * Opens the windowed module and hands out its table after a version check. Load does the opening
 * and the check; LoadWindowedModule keeps the outcome, good or bad, for later callers.
 */
#include "app/windowed_loader.h"

#include <cstring>
#include <mutex>

#include "platform/install_layout.h"
#include "platform/module_table.h"

namespace zeljob {
namespace {

const WindowedInterface* Load(std::string& why) {
  const std::string path = WindowedModuleFile(ProgramFolder());
  return OpenModuleTable<WindowedInterface>(
      path, kWindowedEntryName,
      [&path](const WindowedInterface& table, std::string& refused) {
        // Both must match: a module with the same table layout but another program version is
        // refused too.
        if (table.interface_version == kWindowedInterfaceVersion &&
            std::strcmp(table.program_version, ZELJOB_VERSION) == 0)
          return true;
        refused = path + ": it belongs to zeljob " + table.program_version + ", this is zeljob " +
                  ZELJOB_VERSION;
        return false;
      },
      why);
}

}  // namespace

const WindowedInterface* LoadWindowedModule(std::string& why) {
  static std::once_flag once;
  static const WindowedInterface* table = nullptr;
  static std::string failure;
  // A failure is kept as well: later calls repeat its reason without a new attempt, and threads
  // that arrive during the load wait for it.
  std::call_once(once, [] { table = Load(failure); });
  if (table == nullptr) why = failure;
  return table;
}

}  // namespace zeljob
