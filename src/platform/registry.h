// Reading values below HKEY_LOCAL_MACHINE from the registry file that the installation writes,
// and the tools folder recorded there.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

inline constexpr std::uint32_t HKEY_LOCAL_MACHINE_KEY = 0x80000002u;

// The value's text; "&h" + upper-case hex for a DWORD; empty for other types and any failure.
std::string ReadRegistryValue(std::uint32_t root_key, const std::string& sub_key,
                              const std::string& value_name);
// The tools folder, always ending in '/'; "/" when it cannot be found.
std::string GetUtilsPath();

// The registry file that is read: the one named by ZELJOB_REGISTRY, else the default below.
std::string RegistryFilePath();
// The registry file read when ZELJOB_REGISTRY names none: the one that the build tree or the
// installation wrote for the program in `program_folder`.
std::string DefaultRegistryFile(const std::string& program_folder);

}  // namespace zeljob
