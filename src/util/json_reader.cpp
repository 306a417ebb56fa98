#include "util/json_reader.h"

#include <cmath>
#include <cstdlib>

#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

constexpr int kMaxDepth = 64;

class Parser {
 public:
  Parser(std::string_view text, std::size_t budget) : s_(text), budget_(budget) {}

  bool Document(JsonValue& out) {
    if (!Value(out, 0)) return false;
    SkipBlanks();
    if (pos_ != s_.size()) return Fail("text after the value");
    return true;
  }
  std::string error;

 private:
  bool Fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(pos_);
    return false;
  }
  void SkipBlanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return Fail("an unknown word");
    pos_ += word.size();
    return true;
  }

  // Counts what the tree takes on the heap, as it takes it (a budget of 0 is none).
  bool Charge(std::size_t bytes) {
    used_ += bytes;
    if (budget_ == 0 || used_ <= budget_) return true;
    return Fail("values that need more than " + std::to_string(budget_) + " bytes of memory");
  }
  bool ChargeText(const std::string& text) {
    return text.capacity() <= std::string().capacity() || Charge(text.capacity() + 1);
  }
  // A list that grew held its old and its new place at once for a moment.
  template <typename List>
  bool ChargeGrowth(const List& list, std::size_t capacity_before) {
    if (list.capacity() == capacity_before) return true;
    const std::size_t item = sizeof(typename List::value_type);
    if (!Charge(list.capacity() * item)) return false;
    used_ -= capacity_before * item;
    return true;
  }
  // A list that is complete gives back what it took for growing.
  template <typename List>
  void Trim(List& list) {
    const std::size_t before = list.capacity();
    list.shrink_to_fit();
    used_ -= (before - list.capacity()) * sizeof(typename List::value_type);
  }

  bool Value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return Fail("values nested too deep");
    SkipBlanks();
    if (pos_ >= s_.size()) return Fail("a missing value");
    switch (s_[pos_]) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"':
        out.type = JsonValue::Type::kString;
        return String(out.text) && ChargeText(out.text);
      case 't':
        out.type = JsonValue::Type::kBool;
        out.boolean = true;
        return Literal("true");
      case 'f':
        out.type = JsonValue::Type::kBool;
        return Literal("false");
      case 'n':
        out.type = JsonValue::Type::kNull;
        return Literal("null");
      default:
        return Number(out);
    }
  }

  bool Object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::kObject;
    ++pos_;
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("a member without a name");
      std::string name;
      if (!String(name) || !ChargeText(name)) return false;
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("a member without ':'");
      ++pos_;
      const std::size_t capacity = out.members.capacity();
      out.members.emplace_back(std::move(name), JsonValue{});
      if (!ChargeGrowth(out.members, capacity)) return false;
      if (!Value(out.members.back().second, depth + 1)) return false;
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        Trim(out.members);
        return true;
      }
      return Fail("an object without '}'");
    }
  }

  bool Array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::kArray;
    ++pos_;
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      const std::size_t capacity = out.items.capacity();
      out.items.emplace_back();
      if (!ChargeGrowth(out.items, capacity)) return false;
      if (!Value(out.items.back(), depth + 1)) return false;
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        Trim(out.items);
        return true;
      }
      return Fail("an array without ']'");
    }
  }

  bool Hex4(std::uint32_t& v) {
    if (pos_ + 4 > s_.size()) return Fail("a short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      const int d = HexDigitValue(c);
      if (d < 0) return Fail("a bad \\u escape");
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
  }

  bool Escape(std::string& out) {
    if (pos_ >= s_.size()) return Fail("a string without its end");
    const char c = s_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return Fail("a bad escape");
    }
    std::uint32_t cp;
    if (!Hex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
      const std::size_t back = pos_;
      pos_ += 2;
      std::uint32_t low;
      if (!Hex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, static_cast<char32_t>(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)));
        return true;
      }
      pos_ = back;
    }
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);  // a stray byte kept by the writer
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      AppendUtf8(out, U'\uFFFD');
    } else {
      AppendUtf8(out, static_cast<char32_t>(cp));
    }
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= s_.size()) return Fail("a string without its end");
      const char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      ++pos_;
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else {
        out += c;
      }
    }
  }

  bool Number(JsonValue& out) {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    const std::size_t integer = pos_;
    if (!digits()) return Fail("an unknown value");
    // The integer part is 0 or starts with another digit: "01" and "-01" are no JSON.
    if (s_[integer] == '0' && pos_ - integer > 1) {
      pos_ = integer;
      return Fail("a number with a leading zero");
    }
    if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return Fail("a bad number");
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("a bad number");
    }
    const std::string text(s_.substr(start, pos_ - start));
    out.type = JsonValue::Type::kNumber;
    out.number = std::strtod(text.c_str(), nullptr);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t budget_;
  std::size_t used_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  if (type != Type::kObject) return nullptr;
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string JsonValue::StringAt(std::string_view name) const {
  const JsonValue* v = Find(name);
  return v != nullptr && v->type == Type::kString ? v->text : std::string();
}

std::optional<std::int64_t> JsonValue::IntAt(std::string_view name) const {
  const JsonValue* v = Find(name);
  if (v == nullptr || v->type != Type::kNumber) return std::nullopt;
  if (std::floor(v->number) != v->number || std::fabs(v->number) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(v->number);
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
  return ParseJson(text, error, 0);
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error,
                                   std::size_t memory_budget) {
  Parser parser(text, memory_budget);
  JsonValue value;
  if (!parser.Document(value)) {
    error = parser.error;
    return std::nullopt;
  }
  return value;
}

}  // namespace zeljob
