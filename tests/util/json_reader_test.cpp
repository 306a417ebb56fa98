// The run record's JSON reader against the grammar of JSON numbers (RFC 8259): an integer part
// is 0 or starts with a digit other than 0, a fraction and an exponent need digits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "util/json_reader.h"

namespace zeljob {
namespace {

// The number alone, as an array's item and as an object's member.
std::vector<std::string> Placed(const std::string& number) {
  return {number, "[" + number + "]", "[1, " + number + ", 2]", "{\"n\": " + number + "}"};
}

const JsonValue& NumberIn(const JsonValue& value) {
  if (value.type == JsonValue::Type::kArray)
    return value.items.size() == 1 ? value.items[0] : value.items[1];
  if (value.type == JsonValue::Type::kObject) return value.members.at(0).second;
  return value;
}

TEST(JsonReader, RefusesNumbersOutsideTheGrammar) {
  const char* invalid[] = {"01",   "-01",   "00",       "-00",       "012", "-012", "00.5",
                           "01e5", "-0012", "1.",       ".5",        "-.5", "-",    "+1",
                           "1e",   "1e+",   "1E-",      "0x1",       "- 1", "1.e5", "0.5.1",
                           "0e",   "--1",   "Infinity", "-Infinity", "NaN", "1_0"};
  for (const char* number : invalid) {
    for (const std::string& text : Placed(number)) {
      SCOPED_TRACE(text);
      std::string error;
      EXPECT_FALSE(ParseJson(text, error));
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(JsonReader, ReadsNumbersOfTheGrammar) {
  const struct {
    const char* text;
    double value;
  } valid[] = {
      {"0", 0},          {"-0", -0.0},         {"0.5", 0.5},        {"1e5", 1e5},
      {"-0.0e-0", -0.0}, {"10", 10},           {"-1", -1},          {"105", 105},
      {"0e0", 0},        {"0E+2", 0},          {"1.25E-2", 0.0125}, {"-120.5e1", -1205},
      {"0.000", 0},      {"1000000", 1000000}, {"20.0e+01", 200},
  };
  for (const auto& c : valid) {
    for (const std::string& text : Placed(c.text)) {
      SCOPED_TRACE(text);
      std::string error;
      const std::optional<JsonValue> value = ParseJson(text, error);
      ASSERT_TRUE(value) << error;
      const JsonValue& number = NumberIn(*value);
      ASSERT_EQ(number.type, JsonValue::Type::kNumber);
      EXPECT_EQ(number.number, c.value);
      EXPECT_EQ(std::signbit(number.number), std::signbit(c.value));
    }
  }
}

}  // namespace
}  // namespace zeljob
