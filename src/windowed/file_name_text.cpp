#include "windowed/file_name_text.h"

#include <algorithm>
#include <string_view>

#include "util/utf8.h"

namespace zeljob {
namespace {

constexpr char16_t kFirstKeptByte = 0xDC80;  // U+DC80 holds byte 0x80, U+DCFF byte 0xFF

}  // namespace

QString FileNameText(const std::string& bytes) {
  QString text;
  std::size_t run = 0;  // start of the valid bytes not yet converted
  const std::string_view all(bytes);
  for (std::size_t i = 0; i < all.size();) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceAt(all, i, cp);
    if (n > 0 || static_cast<unsigned char>(all[i]) < 0x80) {  // ASCII is always itself
      i += std::max<std::size_t>(n, 1);
      continue;
    }
    text += QString::fromUtf8(all.data() + run, static_cast<qsizetype>(i - run));
    text +=
        QChar(static_cast<char16_t>(kFirstKeptByte + (static_cast<unsigned char>(all[i]) - 0x80)));
    run = ++i;
  }
  text += QString::fromUtf8(all.data() + run, static_cast<qsizetype>(all.size() - run));
  return text;
}

std::string FileNameBytes(const QString& text) {
  std::string bytes;
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // A lone low surrogate of the kept range: a high surrogate before it would make a pair.
    const bool kept =
        c >= kFirstKeptByte && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
    if (!kept) continue;
    bytes += text.mid(run, i - run).toStdString();
    bytes += static_cast<char>(0x80 + (c - kFirstKeptByte));
    run = i + 1;
  }
  bytes += text.mid(run).toStdString();
  return bytes;
}

QUrl FileNameUrl(const std::string& bytes) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"),
                           QUrl::StrictMode);
}

std::optional<std::string> LocalFileBytes(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  // The encoded path keeps the escapes of bytes that are not UTF-8, where toLocalFile() does not.
  std::string path =
      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
  if (!url.host().isEmpty()) path = "//" + url.host().toStdString() + path;  // as toLocalFile()
  return path;
}

}  // namespace zeljob
