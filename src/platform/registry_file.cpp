#include "platform/registry_file.h"

#include <iterator>
#include <vector>

#include "platform/bounded_file.h"
#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Registry names compare case-insensitively; letters beyond ASCII are compared as they are.
std::string Fold(std::string_view text) {
  // Parse and Find must fold alike, or stored names could no longer be found.
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) {
    // Low byte first; the step through unsigned char keeps a byte such as 0xE9 from being
    // sign-extended into the upper bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
  };
  for (std::size_t k = 0; k < units; ++k) {
    std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of k skips the second half.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, static_cast<char32_t>(u));
  }
  return out;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A quoted text starting at s[0] == '"', with \\ and \" escaped; the rest after the closing
// quote is left in s. nullopt when the quote is not closed.
std::optional<std::string> ReadQuoted(std::string_view& s) {
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    // A backslash before any other character is kept as it stands, so a path written with single
    // backslashes survives.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out.push_back(s[++i]);
    } else if (c == '"') {
      // s moves only on success; an unclosed quote leaves it untouched.
      s.remove_prefix(i + 1);
      return out;
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;
}

// "41,42,00" (blanks allowed) into bytes; nullopt for anything else.
std::optional<std::string> ReadHexBytes(std::string_view s) {
  std::string out;
  s = Trim(s);
  if (s.empty()) return out;
  for (;;) {
    s = TrimLeft(s);
    if (s.size() < 2) {
      // A single digit may end the list: "41,5" gives the bytes 41 and 05. Nothing after a comma,
      // as in "41,", rejects the whole list.
      if (s.size() == 1 && HexDigitValue(s[0]) >= 0) {
        out.push_back(static_cast<char>(HexDigitValue(s[0])));
        return out;
      }
      return std::nullopt;
    }
    int hi = HexDigitValue(s[0]);
    int lo = HexDigitValue(s[1]);
    std::size_t used = 2;
    // For "4,42" lo is the comma's -1, so the 4 moves to the low half and one character is
    // consumed, giving 04 and then 42.
    if (hi >= 0 && lo < 0) {  // one digit before a comma
      lo = hi;
      hi = 0;
      used = 1;
    }
    if (hi < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    s.remove_prefix(used);
    s = TrimLeft(s);
    if (s.empty()) return out;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. A newline at the very end
  // adds no empty line.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

using Lines = std::vector<std::string_view>;
using Keys = std::map<std::string, std::map<std::string, RegistryValue>>;

// The file's text in UTF-8: a UTF-16LE file (its byte order mark first) converted, a UTF-8
// byte order mark dropped.
std::string DecodedText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    return Utf16LeToUtf8(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return std::string(bytes.substr(3));
  return std::string(bytes);
}

// The header line, the first that is not blank; `i` is left on it. True for a version 5 file,
// whose text in hex(1), hex(2) and hex(7) data is UTF-16LE; nullopt for no registry export.
std::optional<bool> ReadHeader(const Lines& lines, std::size_t& i) {
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return std::nullopt;
  const std::string_view header = Trim(lines[i]);
  if (header == "Windows Registry Editor Version 5.00") return true;
  if (header == "REGEDIT4") return false;
  return std::nullopt;
}

// "[-key]": the key goes, with everything below it.
void RemoveKey(Keys& keys, std::string_view key) {
  const std::string gone = Fold(key);
  for (auto it = keys.begin(); it != keys.end();) {
    const bool below = it->first.size() > gone.size() &&
                       it->first.compare(0, gone.size(), gone) == 0 &&
                       it->first[gone.size()] == '\\';
    it = (it->first == gone || below) ? keys.erase(it) : std::next(it);
  }
}

// A "[key]" line: the section later values go to, or nullptr (a removed key, a broken line).
std::map<std::string, RegistryValue>* ReadSection(Keys& keys, std::string_view line) {
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) return nullptr;
  std::string_view key = line.substr(1, close - 1);
  if (!key.empty() && key.front() == '-') {
    RemoveKey(keys, key.substr(1));
    return nullptr;
  }
  return &keys[Fold(key)];
}

// One to eight hexadecimal digits.
std::optional<std::uint32_t> ReadHex32(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    number = number * 16 + static_cast<std::uint32_t>(d);
  }
  return number;
}

// The value's name ("" for "@"), the rest after its "=" left in `line`; nullopt for a line that
// is no value.
std::optional<std::string> ReadValueName(std::string_view& line) {
  std::string name;
  if (line.front() == '@') {
    line.remove_prefix(1);
  } else if (line.front() == '"') {
    std::optional<std::string> quoted = ReadQuoted(line);
    if (!quoted) return std::nullopt;
    name = *quoted;
  } else {
    return std::nullopt;
  }
  line = TrimLeft(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line = Trim(line.substr(1));
  return name;
}

// "hex:..." or "hex(type):...": a byte list that goes on over the following lines while a line
// ends in a backslash (`i` is left on its last line).
std::optional<RegistryValue> ReadHexValue(std::string_view rest, const Lines& lines, std::size_t& i,
                                          bool unicode_file) {
  RegistryValue value;
  value.type = kRegBinary;
  if (rest.front() == '(') {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> type = ReadHex32(rest.substr(1, close - 1));
    if (!type) return std::nullopt;
    value.type = *type;
    rest.remove_prefix(close + 1);
  }
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  std::string list(Trim(rest.substr(1)));
  while (!list.empty() && list.back() == '\\' && i + 1 < lines.size()) {
    list.pop_back();
    list += Trim(lines[++i]);
  }
  if (!list.empty() && list.back() == '\\') list.pop_back();
  std::optional<std::string> bytes_read = ReadHexBytes(list);
  if (!bytes_read) return std::nullopt;
  value.data = std::move(*bytes_read);
  const bool text_type =
      value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz;
  if (unicode_file && text_type) value.data = Utf16LeToUtf8(value.data);
  return value;
}

// The data after "=": a quoted text, "dword:" or a hex list; nullopt for anything else.
std::optional<RegistryValue> ReadValueData(std::string_view line, const Lines& lines,
                                           std::size_t& i, bool unicode_file) {
  RegistryValue value;
  if (!line.empty() && line.front() == '"') {
    std::optional<std::string> text = ReadQuoted(line);
    if (!text || !Trim(line).empty()) return std::nullopt;
    value.type = kRegSz;
    value.data = *text + '\0';
    return value;
  }
  if (line.size() > 6 && Fold(line.substr(0, 6)) == "DWORD:") {
    const std::optional<std::uint32_t> number = ReadHex32(Trim(line.substr(6)));
    if (!number) return std::nullopt;
    value.type = kRegDword;
    for (int b = 0; b < 4; ++b)
      value.data.push_back(static_cast<char>((*number >> (8 * b)) & 0xFF));
    return value;
  }
  if (line.size() >= 4 && Fold(line.substr(0, 3)) == "HEX")
    return ReadHexValue(line.substr(3), lines, i, unicode_file);
  return std::nullopt;
}

}  // namespace

std::optional<RegistryFile> RegistryFile::Parse(std::string_view bytes) {
  const std::string decoded = DecodedText(bytes);
  const Lines lines = SplitLines(decoded);
  std::size_t i = 0;
  const std::optional<bool> unicode_file = ReadHeader(lines, i);
  if (!unicode_file) return std::nullopt;
  RegistryFile file;
  std::map<std::string, RegistryValue>* section = nullptr;
  for (++i; i < lines.size(); ++i) {
    std::string_view line = TrimLeft(lines[i]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      section = ReadSection(file.keys_, line);
      continue;
    }
    if (section == nullptr) continue;
    const std::optional<std::string> name = ReadValueName(line);
    if (!name) continue;
    const std::string folded_name = Fold(*name);
    if (line == "-") {
      section->erase(folded_name);
      continue;
    }
    if (std::optional<RegistryValue> value = ReadValueData(line, lines, i, *unicode_file))
      (*section)[folded_name] = std::move(*value);
  }
  return file;
}

std::optional<RegistryFile> RegistryFile::Load(const std::string& path) {
  // Bounded and regular files only: a registry path naming a FIFO, a device or a runaway file
  // must neither hang the run nor fill its memory.
  std::string bytes;
  if (!ReadBoundedRegularFile(path, kMaxRegistryFileBytes, bytes)) return std::nullopt;
  return Parse(bytes);
}

const RegistryValue* RegistryFile::Find(std::string_view key_path,
                                        std::string_view value_name) const {
  const auto key = keys_.find(Fold(key_path));
  if (key == keys_.end()) return nullptr;
  const auto value = key->second.find(Fold(value_name));
  // Points into this object's map, so it must not be used after the RegistryFile is gone.
  return value == key->second.end() ? nullptr : &value->second;
}

}  // namespace zeljob
