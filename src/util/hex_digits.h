// Hexadecimal digits both ways: a digit's value when reading escapes, references and registry
// data, and the digits of a number when writing escapes and URLs.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

// 0 to 15 for 0-9, a-f and A-F; -1 for any other character.
int HexDigitValue(char c);

// Appends the lowest `digits` hexadecimal digits of `value`, most significant first, in lower
// case or, with `upper`, in upper case; `digits` is at most 8.
void AppendHexDigits(std::string& out, std::uint32_t value, int digits, bool upper = false);

}  // namespace zeljob
