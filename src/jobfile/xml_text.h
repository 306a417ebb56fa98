// Text that XML 1.0 can carry: checking and cleaning a value before it is written, so that
// every written job file is one that any XML parser accepts.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// True when XmlSafeText would return `text` unchanged.
bool IsXmlSafe(std::string_view text);

// `text` with each invalid UTF-8 sequence replaced by U+FFFD and the characters XML 1.0 does not
// allow dropped (C0 controls other than tab, LF and CR; U+FFFE, U+FFFF). Tab, LF and CR stay:
// the writer escapes them as character references so they come back on reading.
std::string XmlSafeText(std::string_view text);

}  // namespace zeljob
