// File names between the editor's std::string paths and Qt text, byte for byte. Linux allows
// any bytes in a name; Qt's own conversions turn bytes that are not UTF-8 into U+FFFD, and the
// file saved, opened or run would then be another one.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

namespace zeljob {

// UTF-8 as usual; each byte that starts no valid sequence becomes the lone surrogate
// U+DC80..U+DCFF, which Qt text holds unchanged and shows as a replacement mark.
QString FileNameText(const std::string& bytes);
// The reverse: those surrogates become their bytes again, all else UTF-8.
std::string FileNameBytes(const QString& text);

// A file URL for a path, its bytes percent-encoded (what a desktop opener reads).
QUrl FileNameUrl(const std::string& bytes);
// The path of a local file URL (as a drag carries it), its escapes decoded as bytes; none for
// any other URL.
std::optional<std::string> LocalFileBytes(const QUrl& url);

}  // namespace zeljob
