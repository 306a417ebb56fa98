// Opening one of the program's own modules (the windowed part, Graphviz's layout) and taking the
// table its entry function hands out; each loader checks its table's versions itself.
#pragma once

#include <functional>
#include <string>

namespace zeljob {

// Opens `path` with everything bound now, in a scope of its own; nullptr with the loader's reason.
void* OpenModule(const std::string& path, std::string& why);
// The address of `name` in an open module, or nullptr.
void* FindInModule(void* module, const char* name);
void CloseModule(void* module);

// The table of `Table` that the module's entry function `entry_name` (`const Table* ()`) hands
// out, when `accept` takes it; the module then stays loaded for the rest of the program.
// Otherwise nullptr, with `why` naming the file and the reason, and the module closed again.
template <typename Table>
const Table* OpenModuleTable(const std::string& path, const char* entry_name,
                             const std::function<bool(const Table&, std::string&)>& accept,
                             std::string& why) {
  void* module = OpenModule(path, why);
  if (module == nullptr) return nullptr;
  using Entry = const Table* (*)();
  const auto entry = reinterpret_cast<Entry>(FindInModule(module, entry_name));
  const Table* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr) {
    why = path + ": it has no " + entry_name;
  } else if (accept(*table, why)) {
    return table;
  }
  CloseModule(module);
  return nullptr;
}

}  // namespace zeljob
