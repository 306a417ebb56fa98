/*
 * Builds JSON text by appending to one string, with a single flag that tells whether the next item
 * needs a comma in front. Values and keys go through BeforeValue, which writes the comma and sets
 * the flag; opening a container or writing a key clears it. Nesting is not checked: the caller
 * pairs each begin with its end and writes a key before each value inside an object.
 */
#include "util/json_writer.h"

#include <cstdio>

#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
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
      char32_t cp = 0;
      const std::size_t n = Utf8SequenceAt(text, i, cp);
      if (n == 0) {
        out += "\\udc";
        AppendHexDigits(out, c, 2);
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
          out += "\\u";
          AppendHexDigits(out, c, 4);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

}  // namespace

void JsonWriter::BeforeValue() {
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
  // The closed object is itself an item of its parent, so a comma is due after it even when it was
  // empty.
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
  // The value after the colon must not get a comma; its own BeforeValue sets the flag again for
  // the next key.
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
