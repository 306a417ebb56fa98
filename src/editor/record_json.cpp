/*
 * Parses a JSON text by recursive descent into a tree of RecordJson values, whose members are then
 * looked up by name. Value picks a reader from the first character, and Array and Object call
 * Value again for their contents. The readers share one read position and one error text; a false
 * from one of them is passed straight up, so a half-read tree is never returned.
 */
#include "editor/record_json.h"

#include <cmath>
#include <cstdlib>

namespace zeljob {
namespace {

// Caps the recursion so that deeply nested input cannot exhaust the stack. The outermost value has
// depth 0, so depth 64 still passes and 65 fails.
constexpr int kMaxDepth = 64;

// Holds only a view of the text, which must outlive the parsing. Position and error are not reset,
// so one object serves one Document call.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::optional<RecordJson> Document(std::string& error) {
    RecordJson v;
    // Blanks may follow the value, but nothing else: for "1 x" Value succeeds without an error
    // text, and the message names byte 2.
    if (!Value(v, 0) || (Blanks(), pos_ != s_.size())) {
      error = error_.empty() ? "unexpected text at byte " + std::to_string(pos_) : error_;
      return std::nullopt;
    }
    return v;
  }

 private:
  bool Fail(const std::string& what) {
    // The first failure is kept, so a later one cannot hide the original cause and position.
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }
  void Blanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool Word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return Fail("unknown word");
    pos_ += w.size();
    return true;
  }
  bool Value(RecordJson& v, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    Blanks();
    if (pos_ >= s_.size()) return Fail("unexpected end");
    const char c = s_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.type = RecordJson::Type::kString;
      return String(v.text);
    }
    if (c == 't' || c == 'f') {
      v.type = RecordJson::Type::kBool;
      v.boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') return Word("null");
    return Number(v);
  }
  // Any first character that Value does not know also ends up here, gives an empty run and fails
  // as "bad number".
  bool Number(RecordJson& v) {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    while (pos_ < s_.size() &&
           std::string_view("0123456789.eE+-").find(s_[pos_]) != std::string_view::npos)
      ++pos_;
    // Copied because strtod needs a terminating zero, which a view does not promise. It must use
    // up the whole run, so "1-2" fails.
    const std::string digits(s_.substr(start, pos_ - start));
    char* end = nullptr;
    v.number = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size()) return Fail("bad number");
    v.type = RecordJson::Type::kNumber;
    return true;
  }
  // Writes one to four bytes, by the size of the code point: U+20AC becomes E2 82 AC.
  static void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(char32_t& cp) {
    // Checked up front so that the loop can read four characters without testing for the end;
    // "00e9" gives 0xE9.
    if (pos_ + 4 > s_.size()) return Fail("bad escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[pos_++];
      cp <<= 4;
      if (h >= '0' && h <= '9')
        cp |= static_cast<char32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        cp |= static_cast<char32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        cp |= static_cast<char32_t>(h - 'A' + 10);
      else
        return Fail("bad escape");
    }
    return true;
  }
  // The caller must have seen the opening quote at the read position, since it is skipped
  // unchecked. Decoded text is appended to `out`.
  bool String(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as an unterminated
      // string.
      if (pos_ >= s_.size()) break;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
            const std::size_t back = pos_;
            pos_ += 2;
            char32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape is no low half, so it is read again as a character of its own,
              // and the lone high half becomes U+FFFD.
              pos_ = back;
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Array(RecordJson& v, int depth) {
    v.type = RecordJson::Type::kArray;
    ++pos_;
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      v.items.emplace_back();
      if (!Value(v.items.back(), depth + 1)) return false;
      Blanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        // Another value must follow the comma: in "[1,]" the bracket reaches Number and fails.
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected , or ]");
    }
  }
  bool Object(RecordJson& v, int depth) {
    v.type = RecordJson::Type::kObject;
    ++pos_;
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      Blanks();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a name");
      std::string name;
      if (!String(name)) return false;
      Blanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected :");
      ++pos_;
      RecordJson member;
      if (!Value(member, depth + 1)) return false;
      // A repeated name replaces the earlier value: {"a":1,"a":2} keeps 2.
      v.members.insert_or_assign(std::move(name), std::move(member));
      Blanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected , or }");
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// The pointer leads into `members`, so it must not be used after this object is gone or that
// member is removed.
const RecordJson* RecordJson::Find(std::string_view name) const {
  auto it = members.find(name);
  return it == members.end() ? nullptr : &it->second;
}

// A missing name, a value of another type and an empty string all give the same empty result.
std::string RecordJson::Text(std::string_view name) const {
  const RecordJson* v = Find(name);
  return v != nullptr && v->type == Type::kString ? v->text : std::string();
}

std::optional<std::int64_t> RecordJson::Int(std::string_view name) const {
  const RecordJson* v = Find(name);
  // The range is tested before the cast, which is undefined for a double that does not fit. 9e15
  // lies just below 2^53, up to which a double holds every whole number exactly. So 3.0 gives 3,
  // while 3.5 and 1e16 give nothing.
  if (v == nullptr || v->type != Type::kNumber || v->number != std::floor(v->number) ||
      std::abs(v->number) > 9e15)
    return std::nullopt;
  return static_cast<std::int64_t>(v->number);
}

std::optional<RecordJson> ParseRecordJson(std::string_view text, std::string& error) {
  return Parser(text).Document(error);
}

}  // namespace zeljob
