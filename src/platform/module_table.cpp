#include "platform/module_table.h"

#include <dlfcn.h>

namespace zeljob {

void* OpenModule(const std::string& path, std::string& why) {
  // Everything bound now: a module whose libraries are missing fails here, not later in the
  // middle of a message or a layout.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : path + ": cannot be loaded";
  }
  return module;
}

void* FindInModule(void* module, const char* name) {
  return ::dlsym(module, name);
}

void CloseModule(void* module) {
  ::dlclose(module);
}

}  // namespace zeljob
