// Reading values below HKEY_LOCAL_MACHINE from the registry file that the installation writes,
// and the tools folder recorded there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry_file.h"

namespace zeljob {

inline constexpr std::uint32_t HKEY_LOCAL_MACHINE_KEY = 0x80000002u;

// The registry file as read at one moment. A run reads it once at its start and asks this copy
// for every value it needs (tools folder, executor setting), so that all of the run sees one
// state of the file.
class RegistrySnapshot {
 public:
  // Reads the file RegistryFilePath() names now; a file that cannot be read gives no values.
  static RegistrySnapshot Take();

  // The value's text; "&h" + upper-case hex for a DWORD; empty for other types and any failure.
  std::string ReadValue(std::uint32_t root_key, const std::string& sub_key,
                        const std::string& value_name) const;
  // The tools folder, always ending in '/'; "/" when it cannot be found.
  std::string UtilsPath() const;

 private:
  std::optional<RegistryFile> file_;
};

// As RegistrySnapshot's, from the file as it is at the call: nothing is kept between calls.
std::string ReadRegistryValue(std::uint32_t root_key, const std::string& sub_key,
                              const std::string& value_name);
std::string GetUtilsPath();

// The registry file that is read: the one named by ZELJOB_REGISTRY, else the default below.
std::string RegistryFilePath();
// The registry file read when ZELJOB_REGISTRY names none: the one that the build tree or the
// installation wrote for the program in `program_folder`.
std::string DefaultRegistryFile(const std::string& program_folder);

}  // namespace zeljob
