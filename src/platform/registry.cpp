/*
 * Answers registry queries from a file instead of a system registry. Take loads the file once, and
 * ReadValue then turns a numeric root into its name, looks the value up and renders it as text.
 * The free functions take a new snapshot per call, so two of them may see different files. Every
 * failure ends as an empty string, which callers cannot tell from an empty value.
 */
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/install_layout.h"

namespace zeljob {
namespace {

// A value with more bytes than this, its NUL included, reads as empty.
constexpr std::size_t kValueBufferBytes = 1024;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;

const char* RootName(std::uint32_t root_key) {
  switch (root_key) {
    case 0x80000000u:
      return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
      return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE_KEY:
      return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
      return "HKEY_USERS";
    case 0x80000005u:
      return "HKEY_CURRENT_CONFIG";
    default:
      return nullptr;
  }
}

}  // namespace

std::string RegistryFilePath() {
  const char* env = std::getenv("ZELJOB_REGISTRY");
  // A variable that is set but empty counts as unset.
  return env != nullptr && *env != '\0' ? env : DefaultRegistryFile(ProgramFolder());
}

RegistrySnapshot RegistrySnapshot::Take() {
  RegistrySnapshot snapshot;
  snapshot.file_ = RegistryFile::Load(RegistryFilePath());
  return snapshot;
}

std::string RegistrySnapshot::ReadValue(std::uint32_t root_key, const std::string& sub_key,
                                        const std::string& value_name) const {
  const char* root = RootName(root_key);
  if (root == nullptr || !file_) return {};
  const std::string key_path = sub_key.empty() ? std::string(root) : root + ("\\" + sub_key);
  const RegistryValue* value = file_->Find(key_path, value_name);
  if (value == nullptr || value->data.size() > kValueBufferBytes) return {};

  if (value->type == kRegSz) {
    std::string text = value->data;
    // Only one closing NUL is dropped, as text from a hex list may lack it or hold more.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  if (value->type == kRegDword) {
    std::uint32_t number = 0;
    // Lowest byte first: 2C 01 00 00 gives 0x12C, returned as "&h12C". Missing bytes count as
    // zero.
    for (std::size_t b = 0; b < 4 && b < value->data.size(); ++b)
      number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[b])) << (8 * b);
    char hex[16];
    std::snprintf(hex, sizeof hex, "&h%X", number);
    return hex;
  }
  return {};
}

std::string RegistrySnapshot::UtilsPath() const {
  // The version is part of the next key, so this lookup has to come first.
  const std::string version = ReadValue(
      HKEY_LOCAL_MACHINE_KEY, "SOFTWARE\\Varo\\VaroNexa\\Version Info", "Current Version");
  std::string folder =
      ReadValue(HKEY_LOCAL_MACHINE_KEY, "SOFTWARE\\Varo\\VaroNexa\\" + version + "\\Install Info",
                "Nexa_utils_path");
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ReadRegistryValue(std::uint32_t root_key, const std::string& sub_key,
                              const std::string& value_name) {
  return RegistrySnapshot::Take().ReadValue(root_key, sub_key, value_name);
}

std::string GetUtilsPath() {
  // One read of the file for both values.
  return RegistrySnapshot::Take().UtilsPath();
}

std::string DefaultRegistryFile(const std::string& program_folder) {
  // Found from where the program is, not fixed when it was built: a copy installed under a prefix
  // chosen at install time reads that prefix's file.
  if (const std::string tree = BuildTreeOf(program_folder); !tree.empty())
    return tree + "/registry.reg";
  // An unknown program folder is treated as an installation under /usr.
  const std::string prefix = program_folder.empty() ? "/usr" : InstallPrefixOf(program_folder);
  return SystemConfigFolderOf(prefix) + "/zeljob/registry.reg";
}

}  // namespace zeljob
