// A small JSON text builder for the run record: objects, arrays, strings, numbers, null. Text
// that is not valid UTF-8 (a path with Latin-1 bytes) is kept byte for byte by writing each
// stray byte as the lone surrogate \udcXX, as Python's surrogateescape does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeljob {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The next member's name inside an object.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Int(std::int64_t value);
  // Seconds with three decimals, for time stamps.
  void Seconds(double value);
  void Bool(bool value);
  void Null();
  // A string, or null when `text` is empty.
  void StringOrNull(std::string_view text);

  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();
  std::string out_;
  bool need_comma_ = false;
};

}  // namespace zeljob
