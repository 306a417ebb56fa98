// A small JSON reader for the run records the history lists: the text into a plain tree. It
// reads the records' JSON (any valid JSON, nesting up to 64 levels); \uXXXX escapes become
// UTF-8, a lone surrogate U+FFFD.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

struct RecordJson {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<RecordJson> items;
  std::map<std::string, RecordJson, std::less<>> members;

  const RecordJson* Find(std::string_view name) const;
  // The member's text when it is a string, else empty.
  std::string Text(std::string_view name) const;
  // The member when it is a whole number, else nothing.
  std::optional<std::int64_t> Int(std::string_view name) const;
};

std::optional<RecordJson> ParseRecordJson(std::string_view text, std::string& error);

}  // namespace zeljob
