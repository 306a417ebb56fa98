// libFuzzer entry for the registry file reader: any bytes as the registry file must give the
// tools folder or "/", and values within the 1024-byte buffer, never a crash, hang or runaway
// allocation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An in-memory file, read through its /proc path like the installation's registry file.
  const int fd = memfd_create("registry.reg", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  setenv("ZELJOB_REGISTRY", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);

  const std::string tools = zeljob::GetUtilsPath();
  if (tools.empty() || tools.back() != '/') std::abort();
  for (const char* name : {"Current Version", "Nexa_utils_path", ""}) {
    const std::string value = zeljob::ReadRegistryValue(
        zeljob::HKEY_LOCAL_MACHINE_KEY, "SOFTWARE\\Varo\\VaroNexa\\Version Info", name);
    if (value.size() > 1024) std::abort();
  }
  close(fd);
  return 0;
}
