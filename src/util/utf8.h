// UTF-8 as every reader and writer of the program checks and writes it: one well-formed
// sequence, a whole text, and a code point appended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zeljob {

// The length of the well-formed UTF-8 sequence at `text[at]` (`at` < size), with its code point
// in `cp`; 0 when none starts there: a stray or cut-off byte, an overlong form, a surrogate, a
// value past U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& cp);

// True when all of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Appends `cp` (at most U+10FFFF) in UTF-8; the caller has turned surrogates into something else.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zeljob
