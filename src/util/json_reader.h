// Reading JSON text into a plain tree, for the run record that --resume loads. Strings come
// back as bytes: \udc80..\udcff (lone surrogates, as JsonWriter writes stray bytes) become
// those bytes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeljob {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  // User-provided, so that clang does not ask whether the still incomplete type is default
  // constructible when it meets `members` below (the fuzz build compiles this with clang).
  JsonValue() {}
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;                            // kArray
  std::vector<std::pair<std::string, JsonValue>> members;  // kObject, in file order

  bool IsNull() const { return type == Type::kNull; }
  // The member of that name, or nullptr (also when this is no object).
  const JsonValue* Find(std::string_view name) const;
  // The member's text when it is a string; empty otherwise.
  std::string StringAt(std::string_view name) const;
  // The member's value when it is a whole number that fits; nothing otherwise.
  std::optional<std::int64_t> IntAt(std::string_view name) const;
};

// The value of the whole text; nothing, with `error` set, when it is not JSON (or nests deeper
// than 64 levels).
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);
// The same, also refused when the tree would take more than `memory_budget` bytes of the heap
// (its lists and the text of its strings), so that a text of many tiny values cannot take many
// times its own size in memory.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error,
                                   std::size_t memory_budget);

}  // namespace zeljob
