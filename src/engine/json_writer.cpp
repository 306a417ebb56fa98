/*
 * Builds JSON text piece by piece in one string, with a single flag that tells whether the next
 * item needs a comma before it. Values and keys go through BeforeValue, while opening a container
 * or writing a key clears the flag again. Nesting is not tracked, so callers must balance each
 * Begin with its End and write a Key before each value in an object. Strings are escaped so that
 * the output is valid UTF-8 whatever bytes come in.
 */
#include "engine/json_writer.h"

#include <cstdio>

namespace zeljob {
namespace {

// The length of the valid UTF-8 sequence at the start of `s`, 0 when it is not one (overlong
// forms, surrogates and values above U+10FFFF are not valid).
std::size_t Utf8Length(std::string_view s) {
  // The caller must pass at least one byte, as the first is read unchecked.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n;
  std::uint32_t cp;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length, the least value that needs that many bytes. C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void AppendEscaped(std::string& out, std::string_view text) {
  char buf[8];
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain printable ASCII goes in runs: most of a record is paths and names.
    std::size_t run = i;
    while (run < text.size()) {
      const auto p = static_cast<unsigned char>(text[run]);
      if (p < 0x20 || p >= 0x7F || p == '"' || p == '\\') break;
      ++run;
    }
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      if (i == text.size()) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = Utf8Length(text.substr(i));
      if (n == 0) {
        std::snprintf(buf, sizeof buf, "\\udc%02x", c);
        out += buf;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  AppendEscaped(out, text);
  out += '"';
  return out;
}

void JsonWriter::BeforeValue() {
  // A value leaves the flag set for whatever follows it in the same container.
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  need_comma_ = false;
}

void JsonWriter::EndObject() {
  out_ += '}';
  // The closed container is itself a value of the one around it, so a following sibling needs a
  // comma.
  need_comma_ = true;
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  need_comma_ = false;
}

void JsonWriter::EndArray() {
  out_ += ']';
  need_comma_ = true;
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += '"';
  AppendEscaped(out_, name);
  out_ += "\":";
  // The key's own value comes next and must not have a comma between it and the colon.
  need_comma_ = false;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += '"';
  AppendEscaped(out_, text);
  out_ += '"';
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Seconds(double value) {
  BeforeValue();
  char buf[48];
  // Three decimals are always written: 1.5 becomes 1.500.
  std::snprintf(buf, sizeof buf, "%.3f", value);
  out_ += buf;
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::StringOrNull(std::string_view text) {
  if (text.empty())
    Null();
  else
    String(text);
}

}  // namespace zeljob
