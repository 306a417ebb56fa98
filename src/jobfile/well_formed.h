// The well-formedness rules that the XML parser lets pass (repeated attributes, a bare "&" or
// "<", undefined entities, disallowed characters, "]]>" in text, a misplaced or malformed
// declaration or document type), checked on the raw file text before the parser rewrites it.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

enum class XmlVerdict {
  kWellFormed,
  kNotWellFormed,
  // A document type with declarations of its own, whether XML takes them or not. The parser
  // neither expands the entities they declare nor applies the attribute defaults they give, so
  // the job it would read past them is not the one the file holds; the writer never writes one.
  kInternalSubset,
};

// Judges `text`, a UTF-8 XML document; unless it is well-formed, `why` says what broke the
// rules (or where the internal subset starts) and at what byte. Structure errors (unclosed tags,
// mismatched names) are left to the parser: on such text the verdict says nothing. `encoding`,
// when given, gets the encoding name the XML declaration gives (empty without one).
XmlVerdict CheckWellFormedness(std::string_view text, std::string& why,
                               std::string* encoding = nullptr);

}  // namespace zeljob
