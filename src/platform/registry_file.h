// A registry export file (REGEDIT4 or version 5.00, UTF-8 or UTF-16LE) read into keys and
// their values, as the registry would hold them after importing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zeljob {

struct RegistryValue {
  std::uint32_t type = 0;  // REG_SZ 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4, ...
  std::string data;        // the bytes a query returns: text in UTF-8 with its NUL, a DWORD in
                           // little-endian order, raw bytes otherwise
};

// Larger files are refused: an installation's registry file holds a few keys, and the parse
// needs several times the file's size.
inline constexpr std::size_t kMaxRegistryFileBytes = 4u << 20;

class RegistryFile {
 public:
  // nullopt when the bytes are no registry export (no header, undecodable text).
  static std::optional<RegistryFile> Parse(std::string_view bytes);
  // nullopt also when the file is no regular file or larger than kMaxRegistryFileBytes.
  static std::optional<RegistryFile> Load(const std::string& path);

  // key_path is the full path with its root ("HKEY_LOCAL_MACHINE\SOFTWARE\..."); key and
  // value names match regardless of letter case; "" is the key's default value ("@").
  const RegistryValue* Find(std::string_view key_path, std::string_view value_name) const;

 private:
  std::map<std::string, std::map<std::string, RegistryValue>> keys_;  // folded names
};

}  // namespace zeljob
