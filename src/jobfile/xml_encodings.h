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

// Whether a file the parser read in `encoding` may declare the encoding `declared` (empty: no
// declaration or none in it). The parser reads UTF-8, UTF-16, UTF-32 and Latin-1; a file that
// declares another encoding (UTF-7, an EBCDIC or Windows code page) would be read as text it does
// not hold. US-ASCII counts as UTF-8 where `ascii_only`.
bool DeclarationFits(std::string_view declared, pugi::xml_encoding encoding, bool ascii_only);

}  // namespace zeljob
