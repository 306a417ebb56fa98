#include "util/hex_digits.h"

namespace zeljob {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexDigits(std::string& out, std::uint32_t value, int digits, bool upper) {
  const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += set[(value >> shift) & 0xF];
}

}  // namespace zeljob
