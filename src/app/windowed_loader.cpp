#include "app/windowed_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "platform/install_layout.h"

namespace zeljob {
namespace {

const WindowedInterface* Load(std::string& why) {
  const std::string path = WindowedModuleFile(ProgramFolder());
  // Everything bound now: a module whose toolkit libraries are missing fails here, not later in
  // the middle of a message.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : path + ": cannot be loaded";
    return nullptr;
  }
  const auto entry = reinterpret_cast<WindowedEntry>(::dlsym(handle, kWindowedEntryName));
  const WindowedInterface* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr) {
    why = path + ": it has no " + kWindowedEntryName;
  } else if (table->interface_version != kWindowedInterfaceVersion ||
             std::strcmp(table->program_version, ZELJOB_VERSION) != 0) {
    why = path + ": it belongs to zeljob " + table->program_version + ", this is zeljob " +
          ZELJOB_VERSION;
  } else {
    return table;  // kept loaded for the rest of the program
  }
  ::dlclose(handle);
  return nullptr;
}

}  // namespace

const WindowedInterface* LoadWindowedModule(std::string& why) {
  static std::once_flag once;
  static const WindowedInterface* table = nullptr;
  static std::string failure;
  std::call_once(once, [] { table = Load(failure); });
  if (table == nullptr) why = failure;
  return table;
}

}  // namespace zeljob
