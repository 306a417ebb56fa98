// A job file's text in UTF-8 when the parser read it in another encoding (UTF-16, UTF-32 or a
// declared Latin-1), so that the well-formedness checks, which read UTF-8, see it as well.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace zeljob {

// Converts `bytes`, in `encoding`, to UTF-8 into `text`, a byte order mark included. False, with
// `why` set, for bytes that are no text in that encoding (a lone surrogate, a value past
// U+10FFFF, a cut-off unit at the end).
bool ConvertToUtf8(std::string_view bytes, pugi::xml_encoding encoding, std::string& text,
                   std::string& why);

}  // namespace zeljob
