// Whether a file can be XML at all, told from its first bytes: what a drop on the editor and the
// job file reader refuse before the parser would, with a reason a user understands ("binary data",
// rather than a character the parser does not allow at byte 6).
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// Why text that starts with `head` is no XML document; empty when it may be one (after a byte
// order mark and blanks it begins with "<", in UTF-8, UTF-16 or UTF-32).
std::string NotXmlStart(std::string_view head);

// Why the file at `path` cannot be a job file: it is missing, no regular file, or its first bytes
// are no XML; empty when it may be one. Reads at most a few hundred bytes and never waits (a FIFO
// is no regular file).
std::string NotXmlFile(const std::string& path);

}  // namespace zeljob
