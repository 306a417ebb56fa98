// Text helpers for the HTML reports: escaping for element text and attribute values, and
// turning arbitrary bytes (logs may hold anything) into valid UTF-8 without control characters.
#pragma once

#include <string>
#include <string_view>

namespace zeljob::repbuilder {

// `text` without leading and trailing blanks and tabs.
std::string_view TrimmedBlanks(std::string_view text);

// Appends `text` to `out` with & < > " ' replaced by character references; safe in element
// text and in quoted attribute values.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// Returns `bytes` as valid UTF-8: each invalid or truncated sequence becomes U+FFFD, CR LF and
// lone CR become LF, and C0 control characters other than TAB and LF (NUL included) become
// U+FFFD, so a binary or mis-encoded log cannot break the page.
std::string SanitizedUtf8(std::string_view bytes);

// Length of the longest prefix of `bytes` (at most `limit` bytes) that does not end inside a
// UTF-8 sequence, judged from the prefix alone; used to cut excerpts on character boundaries.
std::size_t Utf8SafePrefix(std::string_view bytes, std::size_t limit);

// Percent-encodes a file system path for a URL path (keeps '/' and unreserved characters).
std::string PercentEncodedPath(std::string_view path);

}  // namespace zeljob::repbuilder
