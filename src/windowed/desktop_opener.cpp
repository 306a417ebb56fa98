/*
 * Hands paths to the desktop as file URLs and turns a failure into a message box. Both public
 * openers go through the one function object that Opener() holds, so replacing it redirects
 * OpenOrSay() too.
 */
#include "windowed/desktop_opener.h"

#include <QDesktopServices>
#include <filesystem>
#include <system_error>

#include "platform/message_box.h"
#include "windowed/file_name_text.h"

namespace zeljob {
namespace {

std::function<bool(const QUrl&)>& Opener() {
  // Made on the first call and then kept; the reference returned lets SetDesktopOpener() assign to
  // it.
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

void OpenOrSay(const std::string& path, const std::string& what, const std::string& title) {
  if (path.empty()) return;
  // With an error code, exists() returns false instead of throwing.
  std::error_code ec;
  // The desktop's opener starts a helper and reports nothing when the file is missing: ask first.
  const bool exists = std::filesystem::exists(path, ec);
  if (exists && OpenOnDesktop(path)) return;
  Message message{"The " + what + " could not be opened", title, MsgButtons::Ok,
                  MsgIcon::Exclamation, std::nullopt};
  message.detail = path + (exists ? "\nNo application to open it was found; open it by hand."
                                  : "\nIt does not exist.");
  message.copy_text = path;
  ShowMessage(message);
}

}  // namespace zeljob
