/*
 * Opens a path as a URL through one replaceable function, a static shared by the whole process
 * that OpenOnDesktop calls and SetDesktopOpener overwrites.
 */
#include "windowed/desktop_opener.h"

#include <QDesktopServices>

#include "windowed/file_name_text.h"

namespace zeljob {
namespace {

std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return opener;
}

}  // namespace

bool OpenOnDesktop(const std::string& path) {
  return Opener()(FileNameUrl(path));
}

void SetDesktopOpener(std::function<bool(const QUrl&)> opener) {
  Opener() = std::move(opener);
}

}  // namespace zeljob
