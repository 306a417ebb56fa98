// The well-formedness rules that the XML parser lets pass (repeated attributes, a bare "&" or
// "<", undefined entities, disallowed characters, a misplaced declaration), checked on the raw
// file text before the parser rewrites it.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// False when `text`, a UTF-8 XML document, breaks one of those rules; `why` then says which and
// at what byte. Structure errors (unclosed tags, mismatched names) are left to the parser: on
// such text the result says nothing. `encoding`, when given, gets the encoding name the XML
// declaration gives (empty without one).
bool CheckWellFormedness(std::string_view text, std::string& why, std::string* encoding = nullptr);

}  // namespace zeljob
